// "Needs attention": queued changes the service refused for good (or refused this user), and orders whose
// table was deleted. Nothing a waiter entered is dropped silently: it waits here, visible from the sync
// badge, until someone retries it, moves it to another table, or (an administrator) discards it.
import { create } from 'zustand';
import { ATTENTION_KEY } from '../storageKeys';
import type { SyncQueueEntry } from '../types';
import { notifyOfflineChange } from './events';
import { removeOfflineOrders } from './offlineOrders';
import { belongsToSession, sessionOwner } from './owner';
import { ORDER_ENTRY_TYPES, readQueue, writeQueue } from './queue';
import { atomically, readJsonArray, writeJsonArray } from './storage';

export type AttentionKind = 'refused' | 'needs-table';

export interface AttentionItem {
  /** The parked entry's id (for "needs-table": the order's id). */
  id: string;
  kind: AttentionKind;
  /** The change as it was queued. */
  entry: SyncQueueEntry;
  /** Why it needs a person, in one sentence. */
  reason: string;
  /** The service's HTTP status, when it answered. */
  status?: number;
  at: string;
}

export const useAttention = create<{ items: AttentionItem[] }>()(() => ({ items: [] }));

export function readAttention(): AttentionItem[] {
  return readJsonArray<AttentionItem>(ATTENTION_KEY);
}

/** The items the signed-in session may see and act on: its restaurant's (and those made before owners). */
export function sessionAttention(items: AttentionItem[] = readAttention()): AttentionItem[] {
  const owner = sessionOwner();
  return items.filter((item) => belongsToSession(item.entry, owner));
}

function writeAttention(items: AttentionItem[]): void {
  writeJsonArray(ATTENTION_KEY, items);
  useAttention.setState({ items: sessionAttention(items) });
}

/** Reloads the shown list from storage (at start, and after another tab changed it). */
export function refreshAttention(): void {
  useAttention.setState({ items: sessionAttention() });
}

/** The stored item with this id when the signed-in session may act on it. */
function ownItem(items: AttentionItem[], id: string): AttentionItem | undefined {
  const item = items.find((candidate) => candidate.id === id);
  return item && belongsToSession(item.entry) ? item : undefined;
}

/** The order id an attention item is about, if any. */
export function attentionOrderId(item: AttentionItem): string | undefined {
  const type = item.entry.type;
  if (type === 'CREATE_ORDER' || type === 'COMPLETE_PAYMENT' || type === 'DELETE_ORDER' || type === 'MARK_KOT_PRINTED') {
    return item.entry.payload?.id as string | undefined;
  }
  return undefined;
}

/** Moves an entry off the stored queue into the list. */
export function parkEntry(entry: SyncQueueEntry, reason: string, status?: number, kind: AttentionKind = 'refused'): void {
  atomically(() => {
    writeQueue(readQueue().filter((queued) => queued.id !== entry.id));
    const items = readAttention().filter((item) => item.id !== entry.id);
    writeAttention([...items, { id: entry.id, kind, entry, reason, status, at: new Date().toISOString() }]);
  });
}

/** Adds a note that an order (already on the service) has no table any more. */
export function noteNeedsTable(orderEntry: SyncQueueEntry, orderId: string, reason: string): void {
  const items = readAttention().filter((item) => item.id !== orderId);
  writeAttention([...items, { id: orderId, kind: 'needs-table', entry: orderEntry, reason, at: new Date().toISOString() }]);
}

/** Takes an item off the list (nothing else happens); only the owning restaurant's session may. */
export function dropAttention(id: string): void {
  const items = readAttention();
  if (!ownItem(items, id)) return;
  writeAttention(items.filter((item) => item.id !== id));
}

/**
 * Discards an item for good. A refused order change takes the order's offline copy with it when nothing
 * else of that order is queued or waits here, so the start-up re-queue does not send it again.
 */
export function discardAttention(id: string): void {
  atomically(() => {
    const items = readAttention();
    const item = ownItem(items, id);
    if (!item) return;
    const rest = items.filter((candidate) => candidate.id !== id);
    const orderId = item?.kind === 'refused' ? attentionOrderId(item) : undefined;
    if (orderId) {
      const queued = readQueue().some((entry) => ORDER_ENTRY_TYPES.has(entry.type) && entry.payload?.id === orderId);
      if (!queued && !rest.some((other) => attentionOrderId(other) === orderId)) removeOfflineOrders(orderId);
    }
    writeAttention(rest);
  });
}

/**
 * Puts a refused change back at the end of the queue for the next pass, with `change` applied to its
 * payload, followed by the later refused changes of the same order in the order they were made. It was
 * refused, so the service does not hold it: it may be folded again. When `change` gives the order another
 * id (moved off an order paid meanwhile), the later changes go to that order too.
 */
export function retryAttention(id: string, change: (entry: SyncQueueEntry) => SyncQueueEntry = (entry) => entry): void {
  const items = readAttention();
  const item = ownItem(items, id);
  if (!item || item.kind !== 'refused') return;
  const orderId = attentionOrderId(item);
  const followers = orderId
    ? items.slice(items.indexOf(item) + 1).filter((other) => other.kind === 'refused' && attentionOrderId(other) === orderId)
    : [];
  const moving = [item, ...followers];
  const unsent = (entry: SyncQueueEntry): SyncQueueEntry => {
    const copy: SyncQueueEntry = { ...entry, sent: false };
    delete copy.changeId;
    return copy;
  };
  const changed = change(item.entry);
  const follow = (entry: SyncQueueEntry) => (changed.payload?.id !== orderId ? carriedOver(entry, item.entry, changed) : entry);
  atomically(() => {
    const entries = [unsent(changed), ...followers.map((other) => unsent(follow(other.entry)))];
    const ids = new Set(entries.map((entry) => entry.id));
    writeQueue([...readQueue().filter((queued) => !ids.has(queued.id)), ...entries]);
    writeAttention(readAttention().filter((candidate) => !moving.includes(candidate) && !moving.some((m) => m.id === candidate.id)));
  });
  notifyOfflineChange();
}

type Lines = { menuItemId: string; quantity: number }[];

/** `lines` less what `taken` holds, per menu item in the order of `lines`; lines left at 0 go. */
function linesBeyond<L extends { menuItemId: string; quantity: number }>(lines: readonly L[], taken: Lines): L[] {
  const left = new Map<string, number>();
  for (const line of taken) left.set(line.menuItemId, (left.get(line.menuItemId) ?? 0) + line.quantity);
  return lines
    .map((line) => {
      const kept = Math.min(left.get(line.menuItemId) ?? 0, line.quantity);
      left.set(line.menuItemId, (left.get(line.menuItemId) ?? 0) - kept);
      return { ...line, quantity: line.quantity - kept };
    })
    .filter((line) => line.quantity > 0);
}

/**
 * A later change of an order whose refused change moved to a new order, as a change of that new order:
 * its lines and kitchen counts less what the order held before (that part stays with the order paid
 * meanwhile), made on a version of the new order whose revision is not known yet.
 */
function carriedOver(entry: SyncQueueEntry, refused: SyncQueueEntry, moved: SyncQueueEntry): SyncQueueEntry {
  const paid = refused.base?.items ?? [];
  const id = moved.payload.id;
  switch (entry.type) {
    case 'CREATE_ORDER': {
      const tableId = moved.type === 'CREATE_ORDER' ? moved.payload.tableId : entry.payload.tableId;
      const items = linesBeyond(entry.payload.items ?? [], paid);
      const base = entry.base
        ? { revision: null, items: linesBeyond(entry.base.items, paid).map(({ menuItemId, quantity }) => ({ menuItemId, quantity })) }
        : undefined;
      return { ...entry, payload: { ...entry.payload, id, tableId, items }, ...(base ? { base } : {}) };
    }
    case 'MARK_KOT_PRINTED': {
      const items = entry.payload.items;
      return { ...entry, payload: { ...entry.payload, id, ...(items ? { items: linesBeyond(items, paid) } : {}) } };
    }
    case 'COMPLETE_PAYMENT':
    case 'DELETE_ORDER':
      return { ...entry, payload: { ...entry.payload, id } };
    default:
      return entry;
  }
}

/**
 * A refused order change as a change on another table. A new order simply gets the table. A change of an
 * order the service holds (paid or closed meanwhile) becomes a new order there, holding only what this
 * change added, under a new id.
 */
export function movedToTable(entry: SyncQueueEntry, tableId: string, newOrderId: () => string): SyncQueueEntry {
  if (entry.type !== 'CREATE_ORDER') return entry;
  const base = entry.base;
  if (!base || base.revision === 0) return { ...entry, payload: { ...entry.payload, tableId } };
  const items = linesBeyond(entry.payload.items ?? [], base.items);
  return { ...entry, payload: { ...entry.payload, id: newOrderId(), tableId, items }, base: { revision: 0, items: [] } };
}
