// One replay pass over the sync queue: oldest first, client ids remapped to service ids, each entry re-read
// right before it is sent and taken off only when it is still what was sent. Order changes carry their base
// revision and an idempotency key; a change that meets another terminal's newer version is merged onto it
// and sent again. What the service refuses for good goes to "Needs attention" instead of being dropped;
// the first transient failure ends the pass.
import type { AxiosError } from 'axios';
import { couponApi, menuApi, orderApi, tableApi } from '../api';
import { isOffline } from '../isOnline';
import { baseOf, lineMenuItemId, mergeOrderChange, printedCounts, quantitiesByItem } from '../orders/orderLines';
import { readQuantity } from '../readers';
import type { CompletePaymentBody, CreateOrderBody } from '../api';
import { SYNC_ENTRY_TYPES } from '../types';
import type { CompletePaymentPayload, CreateOrderPayload, MarkKotPrintedPayload, Order, OrderItem, OrderLinePayload, SyncEntryOf, SyncPayload, SyncQueueEntry } from '../types';
import { noteNeedsTable, parkEntry, readAttention, attentionOrderId } from './attention';
import { notifyOrdersSynced } from './events';
import { readOfflineOrders, removeOfflineOrders, writeOfflineOrders } from './offlineOrders';
import { classifyRefusal, MAX_MERGES, REASON } from './classify';
import { journalSettled } from './journal';
import { writtenText } from './storage';
import { belongsToSession, sessionOwner, type Owner } from './owner';
import { countPending, ORDER_ENTRY_TYPES, readQueue, writeQueue } from './queue';
import { LEASE_MS, withReplayLock } from './replayLock';
import { SYNC_QUEUE_KEY } from '../storageKeys';
import { refreshPendingCount, useSyncStatus } from './syncStatus';

/** The key an entry was queued with (entries queued before keys existed: its id). */
export function rootKey(entry: SyncQueueEntry): string {
  return entry.key ?? entry.id;
}

/** The key of the entry's next send. */
export function sendKey(entry: SyncQueueEntry): string {
  return entry.changeId ?? rootKey(entry);
}

/**
 * The key of the entry merged onto revision `revision` of its order: the same entry merged onto the same
 * version gets the same key wherever and however often it is done, so the service applies it once.
 */
export function mergeKey(entry: SyncQueueEntry, revision: number | undefined, how: 'm' | 'r' = 'm'): string {
  return `${rootKey(entry)}-${how}${revision ?? 0}`;
}

/** The body of a queued order change: its payload plus base revision when it has one, and its key. */
function orderChangeBody(entry: SyncEntryOf<'CREATE_ORDER'>): CreateOrderBody {
  if (!entry.base) return { ...entry.payload, changeId: sendKey(entry) };
  return { ...entry.payload, baseRevision: entry.base.revision ?? 0, changeId: sendKey(entry) };
}

/** The body of a queued payment: the method, and what was collected on which revision when known. */
function paymentBody(payload: CompletePaymentPayload): CompletePaymentBody {
  return {
    paymentMethod: payload.paymentMethod || 'CASH',
    ...(typeof payload.amount === 'number' ? { amount: payload.amount } : {}),
    ...(typeof payload.revision === 'number' ? { revision: payload.revision } : {}),
  };
}

/** The service call that replays the entry (its payload already remapped). */
function replayCall(entry: SyncQueueEntry): Promise<{ data?: unknown }> {
  const { id } = entry.payload;
  const key = sendKey(entry);
  switch (entry.type) {
    case 'CREATE_TABLE':
      return tableApi.create(entry.payload);
    case 'DELETE_TABLE':
      return tableApi.remove(id);
    case 'CREATE_ORDER':
      return orderApi.create(orderChangeBody(entry));
    case 'COMPLETE_PAYMENT':
      return orderApi.completePayment(id, paymentBody(entry.payload), key);
    case 'CREATE_CATEGORY':
      return menuApi.createCategory(entry.payload);
    case 'DELETE_CATEGORY':
      return menuApi.deleteCategory(id);
    case 'CREATE_MENU_ITEM':
      return menuApi.createItem(entry.payload);
    case 'UPDATE_MENU_ITEM':
      return menuApi.updateItem(id, entry.payload);
    case 'DELETE_MENU_ITEM':
      return menuApi.deleteItem(id);
    case 'CREATE_COUPON':
      return couponApi.create(entry.payload);
    case 'DELETE_COUPON':
      return couponApi.remove(id);
    case 'DELETE_ORDER':
      return orderApi.remove(id, key, entry.payload.voidReason);
    case 'MARK_KOT_PRINTED':
      return orderApi.markKOTPrinted(id, Array.isArray(entry.payload.items) ? entry.payload.items : undefined, key);
  }
}

/** True for an entry of a kind this terminal knows (the stored queue may hold others, from elsewhere). */
function isKnownKind(entry: SyncQueueEntry): boolean {
  return (SYNC_ENTRY_TYPES as readonly string[]).includes(entry.type);
}

/** Entry types whose replay ends the order's life in the offline order store. */
const CLOSES_OFFLINE_ORDER = new Set(['COMPLETE_PAYMENT', 'DELETE_ORDER']);

export { isPermanentFailure, REASON } from './classify';

/** The payload with every client id of `idMap` replaced by its service id, anywhere in its JSON text. */
export function remapPayload<P extends SyncPayload>(payload: P, idMap: Map<string, string>): P {
  let text = JSON.stringify(payload);
  let replaced = false;
  for (const [clientId, serviceId] of idMap) {
    if (clientId && text.includes(clientId)) {
      text = text.split(clientId).join(serviceId);
      replaced = true;
    }
  }
  return replaced ? (JSON.parse(text) as P) : payload;
}

/** The entry with its payload remapped (the same entry when nothing changed). */
function remapped<E extends SyncQueueEntry>(entry: E, idMap: Map<string, string>): E {
  const payload = remapPayload(entry.payload, idMap);
  return payload === entry.payload ? entry : { ...entry, payload };
}

/** The error text of a failed call: a text body, else its `error`, else its `message`, else "". */
function failureText(error: unknown): string {
  const body = (error as AxiosError)?.response?.data as unknown;
  if (typeof body === 'string') return body;
  if (body && typeof body === 'object') {
    const { error: err, message } = body as { error?: unknown; message?: unknown };
    if (err !== undefined && err !== null && err !== '') return typeof err === 'string' ? err : JSON.stringify(err);
    if (message !== undefined && message !== null && message !== '')
      return typeof message === 'string' ? message : JSON.stringify(message);
  }
  return '';
}

/** The service's own sentence for a refusal: its `message`, else the failure text. */
function refusalText(error: unknown): string {
  const message = ((error as AxiosError)?.response?.data as { message?: unknown } | undefined)?.message;
  return typeof message === 'string' && message ? message : failureText(error);
}

/** The `code` of a 409 answer about an order ("ORDER_GONE", "REVISION_CONFLICT", "ORDER_CLOSED"), and its current order. */
export function orderConflict(error: unknown): { code: string; order?: Order } | null {
  const response = (error as AxiosError)?.response;
  if (response?.status !== 409) return null;
  const body = response.data as { code?: unknown; order?: Order } | undefined;
  return typeof body?.code === 'string' ? { code: body.code, order: body.order } : null;
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// Every change of the queue is a read-modify-write of the stored queue with nothing awaited in between:
// an entry the waiter queues while a request of the pass is on its way is never written over.

/** The stored queue. The array is the caller's. */
function queueNow(): SyncQueueEntry[] {
  return readQueue();
}

/** Stores a changed queue at once. */
function writePassQueue(queue: SyncQueueEntry[]): void {
  writeQueue(queue);
  useSyncStatus.setState({ pending: countPending(queue) });
}

function storedEntry(id: string): SyncQueueEntry | undefined {
  return queueNow().find((entry) => entry.id === id);
}

/** Rewrites one queued order change (no-op when it is gone, or is not an order change). */
function rewriteOrderChange(id: string, change: (entry: SyncEntryOf<'CREATE_ORDER'>) => SyncEntryOf<'CREATE_ORDER'>): void {
  rewriteEntry(id, (entry) => (entry.type === 'CREATE_ORDER' ? change(entry) : entry));
}

/** Rewrites one queued entry (no-op when it is gone). */
function rewriteEntry(id: string, change: (entry: SyncQueueEntry) => SyncQueueEntry): SyncQueueEntry | undefined {
  const queue = queueNow();
  const at = queue.findIndex((entry) => entry.id === id);
  if (at < 0) return undefined;
  queue[at] = change(queue[at]);
  writePassQueue(queue);
  return queue[at];
}

/** Marks the entry as sent with its change key fixed, unless it is already. */
function freeze(entry: SyncQueueEntry): SyncQueueEntry {
  if (entry.sent && entry.changeId) return entry;
  return rewriteEntry(entry.id, (stored) => ({ ...stored, sent: true, changeId: sendKey(stored) })) ?? entry;
}

/** Takes one entry off the queue (as re-read after the request, so entries added meanwhile stay). */
function takeOff(entry: SyncQueueEntry): void {
  writePassQueue(queueNow().filter((stored) => stored.id !== entry.id));
}

/** A client id the service answered with another id: every stored entry behind gets the service id. */
function persistRemap(clientId: string, serviceId: string): void {
  const map = new Map([[clientId, serviceId]]);
  // Most entries never name the id: their written text says so without serializing them again.
  const names = (entry: SyncQueueEntry) => (writtenText(entry) ?? clientId).includes(clientId);
  writePassQueue(queueNow().map((entry) => (names(entry) ? remapped(entry, map) : entry)));
}

function cleanOfflineOrders(...ids: (string | undefined)[]): void {
  try {
    removeOfflineOrders(...ids);
  } catch (error) {
    console.error('Clean orders queue error:', error);
  }
}

/**
 * After an order change reached the service. A change queued behind it, made on this terminal's version of
 * what was just sent, is moved onto the service's answer (which may hold another terminal's lines too).
 * The stored copy becomes the service's version once nothing of the order waits any more.
 */
function afterOrderChange(sentEntryId: string, sentId: string, answer: Order): void {
  const next = queueNow().find(
    (entry): entry is SyncEntryOf<'CREATE_ORDER'> =>
      entry.id !== sentEntryId && entry.type === 'CREATE_ORDER' && entry.payload?.id === answer.id && !!entry.base,
  );
  let pendingLines: OrderLinePayload[] | null = null;
  if (next?.base && next.base.revision === null && typeof answer.revision === 'number' && answer.items) {
    const lines = mergeOrderChange(next.base.items, next.payload.items ?? [], answer.items);
    pendingLines = lines;
    // As in a merge, a coupon the service's version holds stays: this change was made without seeing it.
    const couponCode = next.payload.couponCode || answer.couponCode || null;
    rewriteOrderChange(next.id, (entry) => ({ ...entry, payload: { ...entry.payload, items: lines, couponCode }, base: baseOf(answer) }));
  }
  const orders = readOfflineOrders();
  if (!orders.some((order) => order.id === sentId || order.id === answer.id)) return;
  const settled = !next && typeof answer.revision === 'number' && !!answer.items;
  writeOfflineOrders(
    orders.map((order) => {
      if (order.id !== sentId && order.id !== answer.id) return order;
      // The service's version, figures included: a payment of this copy names the bill the service holds.
      if (settled) return { ...order, ...answer, id: answer.id, items: answer.items, revision: answer.revision, synced: true };
      // Still changing here: the copy is the queued change, now on top of the service's version.
      const items = pendingLines ? asOrderLines(pendingLines, [...(answer.items ?? []), ...(order.items ?? [])]) : order.items;
      return { ...order, id: answer.id, items };
    }),
  );
}

/**
 * After this terminal's kitchen-ticket mark reached the service. The next queued change of the order, made
 * on the lines the service still holds and with nothing printed there beyond what this mark covered, is
 * moved onto the revision the mark made: sent on its old one it would only meet a conflict and be merged
 * onto the same lines.
 */
function afterOwnMark(markEntryId: string, sent: MarkKotPrintedPayload, answer: Order): void {
  if (typeof answer.revision !== 'number' || !answer.items) return;
  const queue = queueNow();
  const at = queue.findIndex((entry) => entry.id === markEntryId);
  const next = queue.slice(at + 1).find((entry) => ORDER_ENTRY_TYPES.has(entry.type) && entry.payload?.id === answer.id);
  const base = next?.base;
  if (!next || next.type !== 'CREATE_ORDER' || next.sent || typeof base?.revision !== 'number' || base.revision >= answer.revision) return;
  const served = quantitiesByItem(answer.items.map((line) => ({ menuItemId: lineMenuItemId(line), quantity: line.quantity })));
  if (!sameCounts(quantitiesByItem(base.items), served)) return;
  const covered = Array.isArray(sent.items) ? quantitiesByItem(sent.items) : served;
  const expected = new Map([...served].map(([id, quantity]) => [id, Math.min(quantity, covered.get(id) ?? 0)]));
  if (!sameCounts(quantitiesByItem(printedCounts(answer)), expected)) return;
  const revision = answer.revision;
  rewriteOrderChange(next.id, (entry) => ({ ...entry, base: { ...base, revision } }));
}

function sameCounts(a: Map<string, number>, b: Map<string, number>): boolean {
  const ids = new Set([...a.keys(), ...b.keys()]);
  return [...ids].every((id) => (a.get(id) ?? 0) === (b.get(id) ?? 0));
}

/** Payload lines as stored order lines, taking names, prices and printed counts from matching lines. */
function asOrderLines(lines: readonly OrderLinePayload[], templates: readonly OrderItem[]): OrderItem[] {
  return lines.map((line) => {
    const template = templates.find((candidate) => lineMenuItemId(candidate) === line.menuItemId);
    const printed = Math.min(readQuantity(template?.kotPrintedQuantity), line.quantity);
    return template
      ? { ...template, quantity: line.quantity, kotPrintedQuantity: printed }
      : { id: line.menuItemId, menuItemId: line.menuItemId, name: line.name, price: line.price, quantity: line.quantity, kotPrintedQuantity: 0 };
  });
}

/**
 * Kitchen-ticket marks queued behind a change that was merged onto `current` counted what this terminal's
 * version had printed (`printedBefore` of it when the change was made, nothing for a new order); on the
 * merged order they count this terminal's tickets on top of what `current` had printed already.
 */
function marksOnMergedOrder(mergedId: string, current: Order, printedBefore: { menuItemId: string; quantity: number }[] = []): void {
  const printed = quantitiesByItem(printedCounts(current));
  const before = quantitiesByItem(printedBefore);
  const queue = queueNow();
  if (!queue.some((entry) => entry.type === 'MARK_KOT_PRINTED' && entry.payload?.id === mergedId)) return;
  writePassQueue(
    queue.map((entry) => {
      if (entry.type !== 'MARK_KOT_PRINTED' || entry.payload?.id !== mergedId || !Array.isArray(entry.payload.items)) return entry;
      // Moved onto the service's counts when it is sent.
      if (entry.payload.printedBefore) return entry;
      const items = (entry.payload.items as { menuItemId: string; quantity: number }[]).map((line) => ({
        menuItemId: line.menuItemId,
        quantity: Math.max(0, line.quantity - (before.get(line.menuItemId) ?? 0)) + (printed.get(line.menuItemId) ?? 0),
      }));
      return { ...entry, payload: { ...entry.payload, items } };
    }),
  );
}

/**
 * A ticket's mark moved onto the counts the service holds now: for each dish the ticket covered, what the
 * service has printed plus what this ticket printed (what it covered beyond what its order had printed).
 */
function markOnServiceCounts(payload: MarkKotPrintedPayload, printedNow: Map<string, number>): MarkKotPrintedPayload {
  const before = quantitiesByItem(payload.printedBefore ?? []);
  const items = [...quantitiesByItem(payload.items ?? [])].map(([menuItemId, covered]) => ({
    menuItemId,
    quantity: (printedNow.get(menuItemId) ?? 0) + Math.max(0, covered - (before.get(menuItemId) ?? 0)),
  }));
  return { id: payload.id, items };
}

/** The copy of a merged-away order becomes this terminal's copy of the order it was merged into. */
function renameOfflineCopy(fromId: string, toId: string): void {
  const orders = readOfflineOrders();
  if (!orders.some((order) => order.id === fromId)) return;
  // A copy of the order merged into, made here meanwhile, already shows it more fully.
  if (orders.some((order) => order.id === toId)) {
    writeOfflineOrders(orders.filter((order) => order.id !== fromId));
    return;
  }
  writeOfflineOrders(orders.map((order) => (order.id === fromId ? { ...order, id: toId, revision: undefined, synced: false } : order)));
}

/** Drops every queued change of an order deleted on purpose elsewhere. */
function dropOrder(orderId: string): void {
  writePassQueue(queueNow().filter((entry) => !(ORDER_ENTRY_TYPES.has(entry.type) && entry.payload?.id === orderId)));
  cleanOfflineOrders(orderId);
}

/** True when an earlier change of this entry's order waits in "Needs attention". */
function followsParkedChange(entry: SyncQueueEntry): boolean {
  if (!ORDER_ENTRY_TYPES.has(entry.type)) return false;
  const id = entry.payload?.id;
  return readAttention().some((item) => item.kind === 'refused' && attentionOrderId(item) === id);
}

/** What became of one entry: taken off or parked, sent again after a merge, left for a later pass, or the pass ends. */
type Outcome = 'done' | 'again' | 'later' | 'stop';

let passRunning = false;

/**
 * The state of one pass: client ids the service renamed, what it took off, the printed counts the service
 * answered, the session it runs for, and the orders whose later entries wait for a later pass.
 */
interface Pass {
  idMap: Map<string, string>;
  takenOff: number;
  printedSeen: Map<string, Map<string, number>>;
  owner: Owner | null;
  /** Orders (and tables) an entry of which was left for later: their later entries wait behind it. */
  waiting: Set<string>;
  /** An entry was left for later while the terminal is online: another pass is due. */
  again: boolean;
}

/** The order (else record) an entry is about, for keeping each order's changes in the order they were made. */
function subjectOf(entry: SyncQueueEntry): string | undefined {
  const id = entry.payload?.id;
  return typeof id === 'string' ? id : undefined;
}

function waitsInPass(pass: Pass, entry: SyncQueueEntry): boolean {
  const subject = subjectOf(entry);
  if (subject && pass.waiting.has(subject)) return true;
  const tableId = entry.type === 'CREATE_ORDER' ? entry.payload.tableId : undefined;
  return !!tableId && pass.waiting.has(tableId);
}

function leaveForLater(pass: Pass, entry: SyncQueueEntry): Outcome {
  const subject = subjectOf(entry);
  if (subject) pass.waiting.add(subject);
  if (entry.type === 'CREATE_ORDER' && entry.payload.tableId) pass.waiting.add(entry.payload.tableId);
  return 'later';
}

/**
 * Runs one replay pass unless one runs (in this window, or in another window of this terminal), the queue
 * is empty or the terminal is offline. Only the signed-in restaurant's changes are sent.
 */
export async function replay(): Promise<void> {
  if (passRunning) return;
  if (readQueue().length === 0 || isOffline()) return;
  passRunning = true;
  useSyncStatus.setState({ running: true });
  try {
    const pass: Pass = { idMap: new Map(), takenOff: 0, printedSeen: new Map(), owner: sessionOwner(), waiting: new Set(), again: false };
    // What was queued so far is on the terminal's disk before any of it is sent.
    await journalSettled([SYNC_QUEUE_KEY]).catch(() => undefined);
    const ran = await withReplayLock(() => runPass(pass));
    if (ran && pass.again) scheduleReplay(RETRY_LATER_MS);
    // Another window holds the lock, or a window that is gone (a reload, a crash) left its lease: once a
    // lease has lapsed this window replays what is still queued.
    if (!ran) scheduleReplay(LEASE_MS);
  } finally {
    passRunning = false;
    useSyncStatus.setState({ running: false });
  }
}

/** How long an entry left for later (a busy table, a ticket still printing) waits for the next pass. */
export const RETRY_LATER_MS = 2000;

// When the scheduled pass is due; a timer long past due (its page's timers were replaced) counts as none.
let scheduledFor: number | null = null;

/** Starts a pass soon (after `delayMs`), unless one is due already; nothing while offline. */
export function scheduleReplay(delayMs = 0): void {
  const now = Date.now();
  if (scheduledFor !== null && scheduledFor + 1000 > now) return;
  const due = now + delayMs;
  scheduledFor = due;
  setTimeout(() => {
    if (scheduledFor === due) scheduledFor = null;
    if (!isOffline()) void replay();
  }, delayMs);
}

async function runPass(pass: Pass): Promise<void> {
  const queue = readQueue();
  const { idMap } = pass;
  const printedSeen = pass.printedSeen;
  const notePrinted = (answer: Order | null | undefined) => {
    if (answer?.id && answer.items) printedSeen.set(answer.id, quantitiesByItem(printedCounts(answer)));
  };
  const countTakenOff = () => {
    pass.takenOff++;
  };

  /** A mark never sent, moved onto the service's printed counts (read from the service unless seen in this pass). */
  const moveMarkOntoService = async (entry: SyncEntryOf<'MARK_KOT_PRINTED'>): Promise<void> => {
    const payload = remapPayload(entry.payload, idMap);
    let printedNow = printedSeen.get(payload.id);
    if (!printedNow) {
      const { data } = await orderApi.findOne(payload.id);
      printedNow = quantitiesByItem(printedCounts(data));
    }
    const moved = markOnServiceCounts(payload, printedNow);
    rewriteEntry(entry.id, (stored) => (stored.type === 'MARK_KOT_PRINTED' ? { ...stored, payload: moved } : stored));
  };

  /** Sends one entry as stored right now; answers whether the pass goes on. */
  const sendOne = async (entryId: string, merges: number): Promise<Outcome> => {
    const entry = storedEntry(entryId);
    if (!entry) return 'done';
    // Another restaurant's change waits for a session of its own restaurant.
    if (!belongsToSession(entry, pass.owner)) return leaveForLater(pass, entry);
    if (waitsInPass(pass, entry)) return 'later';
    if (entry.holdUntil && entry.holdUntil > Date.now() && !entry.sent) {
      // Its ticket is still printing: the mark goes once the print is known to have happened.
      pass.again = true;
      return leaveForLater(pass, entry);
    }
    if (!isKnownKind(entry)) {
      takeOff(entry);
      countTakenOff();
      return 'done';
    }
    if (followsParkedChange(entry)) {
      parkEntry(entry, REASON.waitsForEarlier);
      refreshPendingCount();
      countTakenOff();
      return 'done';
    }
    if (entry.type === 'MARK_KOT_PRINTED' && !entry.sent && entry.payload.printedBefore) {
      try {
        await moveMarkOntoService(entry);
      } catch (error) {
        return onFailure(entry, remapped(entry, idMap), error, merges, false);
      }
      return 'again';
    }
    // Sent before (its answer lost, or the terminal stopped): the service may hold it already.
    const sentBefore = entry.sent === true;
    // From here on the service may hold this change: its payload is frozen and its key fixed.
    const frozen = freeze(entry);
    const sending = remapped(frozen, idMap);
    const sent = sending.payload;
    try {
      const response = await replayCall(sending);
      const answer = response?.data as Order | null | undefined;
      const answerId = answer?.id;
      if (answerId !== undefined && answerId !== null && sent.id !== undefined && sent.id !== null && String(answerId) !== String(sent.id)) {
        idMap.set(String(sent.id), String(answerId));
        persistRemap(String(sent.id), String(answerId));
      }
      if (sending.type === 'CREATE_ORDER' && answer?.id) {
        afterOrderChange(entry.id, String(sent.id ?? answer.id), answer);
        if (answer.needsTable) noteNeedsTable(frozen, answer.id, REASON.needsTable);
      }
      if (sending.type === 'MARK_KOT_PRINTED' && answer?.id) afterOwnMark(entry.id, sending.payload, answer);
      if ((sending.type === 'CREATE_ORDER' || sending.type === 'MARK_KOT_PRINTED') && answer) notePrinted(answer);
      if (CLOSES_OFFLINE_ORDER.has(entry.type)) cleanOfflineOrders(entry.payload?.id, sent.id);
      const now = storedEntry(entry.id);
      if (now && !sameJson(remapPayload(now.payload, idMap), remapPayload(sent, idMap))) {
        // Changed while it was on its way: the change stays queued, made on the version just sent.
        // The newer payload was made on the one just sent: its difference goes onto the service's answer.
        rewriteEntry(entry.id, (stored) => {
          const unsent = { ...stored, sent: false, changeId: mergeKey(stored, answer?.revision, 'r') };
          if (unsent.type !== 'CREATE_ORDER' || sending.type !== 'CREATE_ORDER' || !unsent.base || !answer?.items || typeof answer.revision !== 'number') {
            return unsent;
          }
          const items = mergeOrderChange(sending.payload.items ?? [], unsent.payload.items ?? [], answer.items);
          return { ...unsent, payload: { ...unsent.payload, items }, base: baseOf(answer) };
        });
        return merges < MAX_MERGES ? 'again' : 'done';
      }
      takeOff(entry);
      countTakenOff();
      return 'done';
    } catch (error) {
      return onFailure(frozen, sending, error, merges, sentBefore);
    }
  };

  /** `entry`: the frozen entry; `sending`: the same as it went out (its payload remapped). */
  const onFailure = (entry: SyncQueueEntry, sending: SyncQueueEntry, error: unknown, merges: number, sentBefore: boolean): Outcome => {
    console.error('Sync error for item:', entry, error);
    const status = (error as AxiosError)?.response?.status;
    const conflict = orderConflict(error);
    const verdict = classifyRefusal({
      type: entry.type,
      sentBefore,
      hasBase: !!entry.base,
      status,
      code: conflict?.code,
      carriesOrder: !!conflict?.order,
      text: failureText(error),
      message: refusalText(error),
      merges,
    });
    switch (verdict.action) {
      case 'drop-order': {
        // Deleted on purpose (here or on another terminal): nothing of it is wanted any more.
        const orderId = sending.payload.id;
        if (orderId) dropOrder(orderId);
        else takeOff(entry);
        countTakenOff();
        return 'done';
      }
      case 'done':
        takeOff(entry);
        countTakenOff();
        return 'done';
      case 'merge':
      case 'merge-later':
        if (entry.type !== 'CREATE_ORDER' || sending.type !== 'CREATE_ORDER' || !conflict?.order) return 'stop';
        mergeOntoCurrent(entry, sending.payload, conflict.order, idMap);
        if (verdict.action === 'merge') return 'again';
        // A busy table: merged onto the newest version, it goes again in the next pass.
        pass.again = true;
        return leaveForLater(pass, entry);
      case 'park':
        console.warn('Refused by the service; kept under "Needs attention":', entry, verdict.reason);
        parkEntry(entry, verdict.reason, status);
        refreshPendingCount();
        countTakenOff();
        return 'done';
      case 'retry-later':
        return 'stop';
    }
  };

  try {
    for (const { id } of queue) {
      let merges = 0;
      let outcome: Outcome = await sendOne(id, merges);
      while (outcome === 'again') outcome = await sendOne(id, ++merges);
      if (outcome === 'stop') break;
    }
    if (pass.takenOff > 0) notifyOrdersSynced();
  } catch (error) {
    console.error('Failed to sync offline queue:', error);
  }
}

/**
 * Another terminal changed the order since this change was made: my change (per menu item, relative to my
 * base) is applied onto the current order, and the entry is stored as that merged change on the current
 * revision, with a new key, before it is sent again.
 */
function mergeOntoCurrent(entry: SyncEntryOf<'CREATE_ORDER'>, sent: CreateOrderPayload, current: Order, idMap: Map<string, string>): void {
  const items = mergeOrderChange(entry.base?.items ?? [], sent.items ?? [], current.items ?? []);
  const couponCode = sent.couponCode || current.couponCode || null;
  if (sent.id && current.id && sent.id === current.id && entry.base?.printed) {
    marksOnMergedOrder(current.id, current, entry.base.printed);
  }
  if (sent.id && current.id && sent.id !== current.id) {
    marksOnMergedOrder(String(sent.id), current);
    idMap.set(String(sent.id), current.id);
    persistRemap(String(sent.id), current.id);
    renameOfflineCopy(String(sent.id), current.id);
  }
  rewriteOrderChange(entry.id, (stored) => ({
    ...stored,
    payload: { ...stored.payload, id: current.id, tableId: current.tableId ?? stored.payload.tableId, items, couponCode },
    base: baseOf(current),
    changeId: mergeKey(stored, current.revision),
    sent: true,
  }));
  console.warn('Order changed on another terminal; both changes kept:', current.id);
}

/** True while a replay pass runs. */
export function isReplayRunning(): boolean {
  return passRunning;
}
