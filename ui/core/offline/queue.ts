// The sync queue "offline_sync_queue" and the enqueue rule of each entry type. Every enqueue reads the
// stored queue, applies its rule, writes it back and then sends "offline-order-queued".
import { newId } from '../ids';
import { mergeOrderChange } from '../orders/orderLines';
import { SYNC_QUEUE_KEY } from '../storageKeys';
import type {
  CompletePaymentPayload,
  CreateCategoryPayload,
  CreateCouponPayload,
  CreateMenuItemPayload,
  CreateOrderPayload,
  CreateTablePayload,
  DeleteOrderPayload,
  IdPayload,
  MarkKotPrintedPayload,
  OrderBase,
  OrderLinePayload,
  MenuItemFields,
  SyncEntryOf,
  SyncEntryType,
  SyncPayloads,
  SyncQueueEntry,
  UpdateMenuItemPayload,
} from '../types';
import { notifyOfflineChange } from './events';
import { belongsToSession, sessionOwner } from './owner';
import { removeOfflineOrders } from './offlineOrders';
import { atomically, readJsonArray, writeJsonArray } from './storage';

/** The stored queue, oldest first (absent reads as empty). */
export function readQueue(): SyncQueueEntry[] {
  return readJsonArray<SyncQueueEntry>(SYNC_QUEUE_KEY);
}

/** Replaces the stored queue. */
export function writeQueue(entries: SyncQueueEntry[]): void {
  writeJsonArray(SYNC_QUEUE_KEY, entries);
}

/** Rewrites one stored entry (read-modify-write, nothing awaited); answers it, or undefined when it is gone. */
export function rewriteQueuedEntry(id: string, change: (entry: SyncQueueEntry) => SyncQueueEntry): SyncQueueEntry | undefined {
  const queue = readQueue();
  const at = queue.findIndex((entry) => entry.id === id);
  if (at < 0) return undefined;
  queue[at] = change(queue[at]);
  writeQueue(queue);
  return queue[at];
}

/**
 * Number of queued entries the signed-in session syncs (the shell's pending count): another restaurant's
 * changes wait for its own sign-in and are neither its to sync nor its to lose at sign-out.
 */
export function countPending(queue: readonly SyncQueueEntry[] = readQueue()): number {
  const owner = sessionOwner();
  let count = 0;
  for (const entry of queue) if (belongsToSession(entry, owner)) count++;
  return count;
}

/**
 * A new entry with a random id, its idempotency key (fixed now: every send of it, and every merge of it,
 * is recognised by the service) and the current time, owned by the signed-in session.
 */
export function makeEntry<T extends SyncEntryType>(type: T, payload: SyncPayloads[T]): SyncEntryOf<T> {
  const key = newId();
  const owner = sessionOwner();
  return { id: newId(), type, payload, timestamp: new Date().toISOString(), key, changeId: key, ...(owner ? { owner } : {}) };
}

/** Builds an entry to append; tests give fixed ids and times. */
export type EntryMaker = <T extends SyncEntryType>(type: T, payload: SyncPayloads[T]) => SyncEntryOf<T>;

// A payload without an id (an update of an order the service already holds) matches no entry, so
// two such changes of different records never replace or cancel each other.
const isFor = (type: string, recordId: string | undefined) => (entry: SyncQueueEntry) =>
  recordId !== undefined && recordId !== null && entry.type === type && entry.payload?.id === recordId;

// A create that has been sent may already be on the service: a later change of the record cannot fold
// into it or cancel it, and queues behind it.
const isUnsentCreateOf = (type: string, recordId: string | undefined) => (entry: SyncQueueEntry) =>
  isFor(type, recordId)(entry) && !entry.sent;

/** Entry types whose payload `id` is an order's id. */
export const ORDER_ENTRY_TYPES: ReadonlySet<string> = new Set(['CREATE_ORDER', 'COMPLETE_PAYMENT', 'DELETE_ORDER', 'MARK_KOT_PRINTED']);

/** True when the entry changes this order, or (when a table is named) places an order on or changes that table. */
export function concernsOrder(entry: SyncQueueEntry, orderId: string | null | undefined, tableId?: string | null): boolean {
  const id = entry.payload?.id;
  if (orderId && ORDER_ENTRY_TYPES.has(entry.type) && id === orderId) return true;
  if (!tableId) return false;
  if (entry.type === 'CREATE_ORDER' && entry.payload?.tableId === tableId) return true;
  return (entry.type === 'CREATE_TABLE' || entry.type === 'DELETE_TABLE') && id === tableId;
}

/** True when the queue holds a change of this order or its table. */
export function isQueuedFor(queue: readonly SyncQueueEntry[], orderId: string | null | undefined, tableId?: string | null): boolean {
  return queue.some((entry) => concernsOrder(entry, orderId, tableId));
}

/** Copy of the queue without its first entry matching `match` (unchanged when none matches). */
function withoutFirst(queue: SyncQueueEntry[], match: (entry: SyncQueueEntry) => boolean): SyncQueueEntry[] {
  const at = queue.findIndex(match);
  return at < 0 ? queue : [...queue.slice(0, at), ...queue.slice(at + 1)];
}

/**
 * A new order or an order change. It is folded into the order's queued create only when that create is
 * the last queued change of the order and has never been sent: a create behind which a KOT mark waits, or
 * which the service may already hold, keeps its payload, and the change queues behind it.
 */
function enqueueOrderChange(queue: SyncQueueEntry[], entry: SyncEntryOf<'CREATE_ORDER'>): SyncQueueEntry[] {
  const id = entry.payload.id;
  if (id === undefined || id === null) return [...queue, entry];
  let last = -1;
  queue.forEach((queued, i) => {
    if (ORDER_ENTRY_TYPES.has(queued.type) && queued.payload?.id === id) last = i;
  });
  const lastChange = queue[last];
  // A change already sent (its answer lost) is what the service may hold: it is never folded either.
  if (lastChange?.type !== 'CREATE_ORDER' || lastChange.sent || entry.sent) return [...queue, entry];
  return queue.map((queued, i) => (i === last ? { ...lastChange, payload: foldedPayload(lastChange, entry) } : queued));
}

/**
 * The queued change with a later one folded in. A later change made on the queued version replaces it; one
 * made on an older version (a screen loaded before the queued change was made) adds its own difference.
 */
function foldedPayload(queued: SyncEntryOf<'CREATE_ORDER'>, later: SyncEntryOf<'CREATE_ORDER'>): CreateOrderPayload {
  const queuedLines: OrderLinePayload[] = queued.payload.items ?? [];
  const laterLines: OrderLinePayload[] = later.payload.items ?? [];
  // The order is still new: it was taken when the queued create was. A reason for taking off dishes stays
  // with the folded change, which takes them off too.
  const takenAt = queued.payload.takenAt ? { takenAt: queued.payload.takenAt } : {};
  const reason = later.payload.voidReason ?? queued.payload.voidReason;
  const voidReason = reason ? { voidReason: reason } : {};
  if (!later.base) return { ...later.payload, ...takenAt, ...voidReason };
  const merged = mergeOrderChange(later.base.items, laterLines, queuedLines.map((line) => ({ ...line, id: line.menuItemId })));
  // Fields the merge does not carry (the category of a deleted dish) stay with their lines.
  const items = merged.map((line) => ({ ...queuedLines.find((q) => q.menuItemId === line.menuItemId), ...line }));
  return { ...later.payload, items, ...takenAt, ...voidReason };
}

/**
 * Deleting an order. When no change of it has ever reached the service and its first queued change made
 * it (a new order), every queued change of it goes and nothing is sent; otherwise "DELETE_ORDER" is appended.
 */
function enqueueOrderDeletion(queue: SyncQueueEntry[], entry: SyncQueueEntry): SyncQueueEntry[] {
  const id = entry.payload.id;
  const own = queue.filter((queued) => ORDER_ENTRY_TYPES.has(queued.type) && queued.payload?.id === id);
  const first = own[0];
  const neverSeen =
    first !== undefined &&
    first.type === 'CREATE_ORDER' &&
    (first.base === undefined || first.base.revision === 0) &&
    own.every((queued) => !queued.sent);
  if (!neverSeen) return [...queue, entry];
  return queue.filter((queued) => !own.includes(queued));
}

const MENU_ITEM_FIELDS: (keyof MenuItemFields)[] = ['name', 'price', 'categoryId', 'image', 'isAvailable'];

const CREATE_OF_DELETE: Record<'DELETE_TABLE' | 'DELETE_CATEGORY' | 'DELETE_COUPON', SyncEntryType> = {
  DELETE_TABLE: 'CREATE_TABLE',
  DELETE_CATEGORY: 'CREATE_CATEGORY',
  DELETE_COUPON: 'CREATE_COUPON',
};

/**
 * The enqueue rule of `type` applied to `queue` (pure; the caller stores the result). `makeNew` builds
 * any entry that gets appended.
 */
export function applyEnqueueRule<T extends SyncEntryType>(
  queue: SyncQueueEntry[],
  type: T,
  payload: SyncPayloads[T],
  makeNew: EntryMaker = makeEntry,
): SyncQueueEntry[] {
  return applyRuleOf(queue, anyEntry(makeNew(type, payload)));
}

/** An entry of one kind as an entry of the queue (the compiler does not spread a generic kind over the union). */
function anyEntry<T extends SyncEntryType>(entry: SyncEntryOf<T>): SyncQueueEntry {
  return entry as SyncEntryOf<SyncEntryType> as SyncQueueEntry;
}

/** The enqueue rule of the new entry's kind applied to `queue`. */
function applyRuleOf(queue: SyncQueueEntry[], entry: SyncQueueEntry): SyncQueueEntry[] {
  const id = entry.payload.id;
  const append = () => [...queue, entry];
  switch (entry.type) {
    case 'CREATE_ORDER':
      return enqueueOrderChange(queue, entry);
    case 'COMPLETE_PAYMENT':
      return queue.some(isFor('COMPLETE_PAYMENT', id)) ? queue : append();
    case 'DELETE_ORDER':
      return enqueueOrderDeletion(queue, entry);
    case 'DELETE_TABLE':
    case 'DELETE_CATEGORY':
    case 'DELETE_COUPON': {
      const create = isUnsentCreateOf(CREATE_OF_DELETE[entry.type], id);
      return queue.some(create) ? withoutFirst(queue, create) : append();
    }
    case 'UPDATE_MENU_ITEM': {
      const fields: Partial<MenuItemFields> = {};
      for (const field of MENU_ITEM_FIELDS) if (field in entry.payload) Object.assign(fields, { [field]: entry.payload[field] });
      const merge = (match: (queued: SyncQueueEntry) => boolean) => {
        const at = queue.findIndex(match);
        if (at < 0) return null;
        return queue.map((queued, i) =>
          i === at && (queued.type === 'CREATE_MENU_ITEM' || queued.type === 'UPDATE_MENU_ITEM')
            ? anyEntry({ ...queued, payload: { ...queued.payload, ...fields } })
            : queued,
        );
      };
      return merge(isUnsentCreateOf('CREATE_MENU_ITEM', id)) ?? merge(isFor('UPDATE_MENU_ITEM', id)) ?? append();
    }
    case 'DELETE_MENU_ITEM': {
      const create = isUnsentCreateOf('CREATE_MENU_ITEM', id);
      if (queue.some(create)) return withoutFirst(queue, create);
      return [...queue.filter((queued) => !isFor('UPDATE_MENU_ITEM', id)(queued)), entry];
    }
    default:
      return append();
  }
}

/** What an appended entry may carry besides its kind and payload. */
export interface EntryExtra {
  /** An order change: the version it was made on. */
  base?: OrderBase;
  /** A change already sent online whose answer was lost: queued as sent, under the key it went with. */
  sentAs?: { key: string; changeId: string };
  /** A kitchen mark whose ticket is printing: not sent before this time (ms), unless released. */
  holdUntil?: number;
}

function withExtra<T extends SyncEntryType>(entry: SyncEntryOf<T>, extra: EntryExtra): SyncEntryOf<T> {
  const base = extra.base ? { base: extra.base } : {};
  const sent = extra.sentAs ? { key: extra.sentAs.key, changeId: extra.sentAs.changeId, sent: true } : {};
  const held = extra.holdUntil ? { holdUntil: extra.holdUntil } : {};
  return { ...entry, ...base, ...sent, ...held };
}

/**
 * Applies the enqueue rule of `type` to the stored queue, writes it back and sends "offline-order-queued".
 * `extra` goes onto an appended entry (an order change's base). All writes happen or none do. Answers
 * the id of the entry made for it (which a rule may have folded into another, or cancelled).
 */
export function enqueue<T extends SyncEntryType>(type: T, payload: SyncPayloads[T], extra: EntryExtra = {}): string {
  let made = '';
  atomically(() => {
    writeQueue(
      applyEnqueueRule(readQueue(), type, payload, (t, p) => {
        const entry = withExtra(makeEntry(t, p), extra);
        made = entry.id;
        return entry;
      }),
    );
    if (type === 'DELETE_ORDER') removeOfflineOrders(payload.id);
  });
  notifyOfflineChange();
  return made;
}

/**
 * Queues an order placed or changed here: folded into the order's unsent queued create when that is its
 * last queued change, else appended with `base`, the version the change was made on.
 */
export const enqueueCreateOrder = (payload: CreateOrderPayload, base?: OrderBase, sentAs?: EntryExtra['sentAs']): void =>
  void enqueue('CREATE_ORDER', { ...payload }, { ...(base ? { base } : {}), ...(sentAs ? { sentAs } : {}) });
/** Queues an offline payment unless one for the order is queued already. */
export const enqueueCompletePayment = (payload: CompletePaymentPayload): void => void enqueue('COMPLETE_PAYMENT', { ...payload });
/** Queues an offline deletion (or cancels the queued create and payment) and drops the order from the offline store. */
export const enqueueDeleteOrder = (payload: DeleteOrderPayload): void => void enqueue('DELETE_ORDER', { ...payload });
/** Queues a kitchen-ticket mark (with the quantities the ticket covered), always appended; answers its entry's id. */
export const enqueueMarkKotPrinted = (payload: MarkKotPrintedPayload, extra: EntryExtra = {}) =>
  enqueue('MARK_KOT_PRINTED', { ...payload }, extra);
/** Queues a table created offline. */
export const enqueueCreateTable = (payload: CreateTablePayload): void => void enqueue('CREATE_TABLE', { ...payload });
/** Queues a table deletion, or cancels the table's queued create when that was never sent. */
export const enqueueDeleteTable = (payload: IdPayload): void => void enqueue('DELETE_TABLE', { ...payload });
/** Queues a category created offline. */
export const enqueueCreateCategory = (payload: CreateCategoryPayload): void => void enqueue('CREATE_CATEGORY', { ...payload });
/** Queues a category deletion, or cancels the category's queued create (its items' creates stay). */
export const enqueueDeleteCategory = (payload: IdPayload): void => void enqueue('DELETE_CATEGORY', { ...payload });
/** Queues a menu item created offline. */
export const enqueueCreateMenuItem = (payload: CreateMenuItemPayload): void => void enqueue('CREATE_MENU_ITEM', { ...payload });
/** Queues a menu item edit, merged into the item's unsent queued create or its queued update when there is one. */
export const enqueueUpdateMenuItem = (payload: UpdateMenuItemPayload): void => void enqueue('UPDATE_MENU_ITEM', { ...payload });
/** Queues a menu item deletion (dropping its queued updates), or cancels the item's queued create. */
export const enqueueDeleteMenuItem = (payload: IdPayload): void => void enqueue('DELETE_MENU_ITEM', { ...payload });
/** Queues a coupon created offline. */
export const enqueueCreateCoupon = (payload: CreateCouponPayload): void => void enqueue('CREATE_COUPON', { ...payload });
/** Queues a coupon deletion, or cancels the coupon's queued create when that was never sent. */
export const enqueueDeleteCoupon = (payload: IdPayload): void => void enqueue('DELETE_COUPON', { ...payload });
