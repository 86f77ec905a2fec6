// The one order lifecycle of the terminal, used by the POS screen and the floor screen: place or update,
// mark the kitchen ticket printed, complete, transfer, delete, clear. Each operation goes to the service,
// or into the queue when the terminal is offline or an earlier change of the same order still waits there.
// Offline writes happen all together or not at all, and are on the terminal's disk before an operation
// answers (inside the host); the screens only show the outcome.
import { orderApi, tableApi, type CreateOrderBody } from '../api';
import { newId } from '../ids';
import { isOffline } from '../isOnline';
import {
  atomically,
  durably,
  enqueueCompletePayment,
  enqueueCreateOrder,
  enqueueDeleteOrder,
  enqueueMarkKotPrinted,
  findOfflineOrder,
  refreshPendingCount,
  rewriteQueuedEntry,
  writeQueue,
  isQueuedFor,
  JournalWriteError,
  orderConflict,
  readQueue,
  readCacheList,
  removeOfflineOrders,
  saveOfflineOrder,
  StorageFullError,
  updateOfflineOrder,
  writeCache,
} from '../offline';
import { rupees, toPaise } from '../money';
import { readCurrentOrderId, readMoney } from '../readers';
import type { CartLine } from '../store';
import type { Order, OrderBase, PaymentMethod, Table } from '../types';
import { markAllPrinted } from './kitchenBookkeeping';
import { findKeptOrder, loadTableOrder } from './keptOrders';
import { buildOfflineOrder, placeRequest, type OrderFigures } from './offlineOrder';
import { baseOf, mergeOrderChange, printedCounts, printedQuantities, quantitiesByItem } from './orderLines';
import { mustQueue, settleQueueFirst } from './settleQueue';

export const ORDER_TEXT = {
  notAvailableOffline: "This table's order is not available offline. Reconnect to update it.",
  notLoaded: "This table's order has not loaded yet. Try again in a moment.",
  merged: "This table's order was changed on another terminal. Both changes were kept.",
  deletedElsewhere: "This table's order was deleted on another terminal.",
  paidElsewhere: "This table's order was already paid on another terminal.",
  transferWaits: "This table's order has changes waiting to sync. Transfer it once they have synced.",
  billMoved: (collected: number, total: number) =>
    `This table's bill changed on another terminal: ${rupees(collected)} was shown, it is now ${rupees(total)}. Nothing was paid; check the bill and take the payment again.`,
  storageFull: (error: StorageFullError | JournalWriteError) =>
    `Could not save this change on the terminal: ${error.message}. Nothing was changed; the order is still on screen.`,
} as const;

/** An operation refused with a sentence for the user. */
export class OrderRefusal extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'OrderRefusal';
  }
}

/** The sentence to show for a failed operation, or null when the screen's own failure text fits. */
export function refusalMessage(error: unknown): string | null {
  if (error instanceof OrderRefusal) return error.message;
  if (error instanceof StorageFullError || error instanceof JournalWriteError) return ORDER_TEXT.storageFull(error);
  return null;
}

/** The list with one table "OCCUPIED" by the given order. */
export function withTableOccupied(tables: Table[], tableId: string, orderId: string): Table[] {
  return tables.map((table) => (table.id === tableId ? { ...table, status: 'OCCUPIED', currentOrderId: orderId } : table));
}

/** The list with one table set "EMPTY" and without an order. */
export function withTableEmptied(tables: Table[], tableId: string | null | undefined): Table[] {
  return tables.map((table) =>
    table.id === tableId ? { ...table, status: 'EMPTY', currentOrderId: null, current_order_id: null } : table,
  );
}

function storeTables(restaurantId: string, tables: Table[]): Table[] {
  writeCache('tables', restaurantId, tables);
  return tables;
}

/** Quantities of the order kept in the active-orders cache marked printed, so an offline update carries them. */
function markCachedOrderPrinted(restaurantId: string, orderId: string): void {
  const active = readCacheList<Order>('active_orders', restaurantId);
  if (active.some((order) => order.id === orderId)) {
    writeCache('active_orders', restaurantId, active.map((order) => (order.id === orderId ? markAllPrinted(order) : order)));
  }
}

/** True when the request may have reached the service: no answer came, or a gateway or server error did. */
function isNoAnswer(error: unknown): boolean {
  const status = (error as { response?: { status?: number } })?.response?.status;
  return status === undefined || status >= 500;
}

export interface PlaceInput {
  restaurantId: string;
  table: Table;
  tables: Table[];
  cart: readonly CartLine[];
  couponCode: string | null;
  figures: OrderFigures;
  /** The version of the table's order the cart was loaded from; null when the table had none (or it is unknown). */
  loaded: Order | null;
  /** The order in the preview, a last source of kitchen counts. */
  previewOrder?: Order | null;
  /** Why dishes the kitchen already has are taken off, when the cart takes any off. */
  voidReason?: string;
}

export type PlaceResult =
  | { via: 'service'; order: Order; merged: boolean }
  | { via: 'queue'; order: Order; tables: Table[] };

const sameLines = (a: OrderBase['items'], b: OrderBase['items']) => {
  const left = quantitiesByItem(a);
  const right = quantitiesByItem(b);
  return [...new Set([...left.keys(), ...right.keys()])].every((id) => (left.get(id) ?? 0) === (right.get(id) ?? 0));
};

/**
 * The revision to send a change made on `loaded` with. A version without one (this terminal's own copy,
 * made while its change waited) takes the revision the service gave that copy once it synced, when the
 * copy still holds the same lines.
 */
function baseRevisionOf(loaded: Order | null, orderId: string | null, restaurantId: string): number {
  if (typeof loaded?.revision === 'number') return loaded.revision;
  if (!orderId || !loaded) return 0;
  const kept = findKeptOrder(orderId, restaurantId);
  if (typeof kept?.revision === 'number' && sameLines(baseOf(kept).items, baseOf(loaded).items)) return kept.revision;
  return 0;
}

/** Places a new order on the table or updates the table's order with the whole cart. */
export async function placeOrder(input: PlaceInput): Promise<PlaceResult> {
  const { restaurantId, table } = input;
  const orderId = readCurrentOrderId(table);
  if (await mustQueue(orderId, table.id)) return placeIntoQueue(input, orderId);
  if (orderId && !input.loaded) throw new OrderRefusal(ORDER_TEXT.notLoaded);

  const request = withVoidReason(placeRequest(restaurantId, table.id, input.cart, input.couponCode), input.voidReason);
  // A new order gets its id here: a send whose answer is lost is sent again as the same request.
  const id = orderId ?? newId();
  const loadedBase = baseOf(input.loaded);
  const body = { ...request, id, baseRevision: baseRevisionOf(input.loaded, orderId, restaurantId) };
  const key = newId();
  let sending = { ...body, changeId: key };
  let base: OrderBase = orderId && input.loaded ? { ...loadedBase, revision: body.baseRevision, printed: printedCounts(input.loaded) } : baseOf(null);
  let merged = false;
  let answer: Order;
  try {
    try {
      answer = (await orderApi.create(sending)).data;
    } catch (error) {
      if (isNoAnswer(error)) throw error;
      const conflict = orderConflict(error);
      if (conflict?.code === 'ORDER_GONE') throw new OrderRefusal(ORDER_TEXT.deletedElsewhere);
      if (conflict?.code === 'ORDER_CLOSED') throw new OrderRefusal(ORDER_TEXT.paidElsewhere);
      if (conflict?.code !== 'REVISION_CONFLICT' || !conflict.order) throw error;
      const current = conflict.order;
      // Only the lines (or coupon) of another terminal make it its change; a kitchen mark alone does not.
      merged = !sameLines(loadedBase.items, baseOf(current).items) || (current.couponCode ?? null) !== (input.loaded?.couponCode ?? null);
      sending = {
        ...request,
        id: current.id,
        tableId: current.tableId ?? request.tableId,
        items: mergeOrderChange(loadedBase.items, request.items, current.items ?? []),
        couponCode: request.couponCode || current.couponCode || null,
        baseRevision: current.revision ?? 0,
        changeId: `${key}-m${current.revision ?? 0}`,
      };
      base = { ...baseOf(current), printed: printedCounts(current) };
      answer = (await orderApi.create(sending)).data;
    }
  } catch (error) {
    if (!isNoAnswer(error)) throw error;
    // The service may have applied it: it waits in the queue as sent, under its key, and the next change
    // of the order goes behind it.
    return placeIntoQueue(input, orderId, { id: sending.id, base, sentAs: { key, changeId: sending.changeId }, payload: sending });
  }
  const { data: order } = await orderApi.findOne(answer.id);
  // The service holds the current version now; an older offline copy must not be shown or re-sent. A copy
  // changed offline while this request was on its way is newer, and its queued change is made on it.
  if (!isQueuedFor(readQueue(), answer.id, table.id) && !(orderId && isQueuedFor(readQueue(), orderId, table.id))) {
    removeOfflineOrders(answer.id, orderId ?? undefined);
  }
  return { via: 'service', order, merged };
}

/** The request with the reason for taking off dishes, when there is one. */
function withVoidReason<R extends object>(request: R, voidReason: string | undefined): R & { voidReason?: string } {
  return voidReason ? { ...request, voidReason } : request;
}

/** A change sent online without an answer, queued as it went. */
interface UnansweredChange {
  id: string;
  base: OrderBase;
  sentAs: { key: string; changeId: string };
  payload: CreateOrderBody;
}

async function placeIntoQueue(input: PlaceInput, orderId: string | null, unanswered?: UnansweredChange): Promise<PlaceResult> {
  const { restaurantId, table } = input;
  const kept = orderId ? findKeptOrder(orderId, restaurantId) : undefined;
  const previous = kept ?? (orderId && input.previewOrder?.id === orderId ? input.previewOrder : undefined);
  const loaded = input.loaded ?? previous ?? null;
  if (orderId && !loaded) throw new OrderRefusal(ORDER_TEXT.notAvailableOffline);
  const now = new Date();
  const built = buildOfflineOrder({
    table,
    restaurantId,
    cart: input.cart,
    couponCode: input.couponCode,
    figures: input.figures,
    previousLines: previous?.items,
    now,
    newId,
    random: Math.random,
  });
  const order = unanswered ? { ...built, id: unanswered.id } : built;
  const request = withVoidReason(placeRequest(restaurantId, table.id, input.cart, input.couponCode), input.voidReason);
  const tables = await durably(() => {
    saveOfflineOrder(order);
    if (unanswered) {
      const { baseRevision: _revision, changeId: _key, ...payload } = unanswered.payload;
      enqueueCreateOrder({ ...payload, id: unanswered.id }, unanswered.base, unanswered.sentAs);
    } else {
      // A new order is made on nothing and says when it was taken; an update on the version the cart
      // showed, whose revision is unknown (null) while that version itself still waits in the queue.
      const base: OrderBase = orderId && loaded ? { ...baseOf(loaded), printed: printedCounts(loaded) } : baseOf(orderId ? loaded : null);
      const takenAt = orderId ? {} : { takenAt: now.toISOString() };
      enqueueCreateOrder({ ...request, id: order.id, ...takenAt }, base);
    }
    return storeTables(restaurantId, withTableOccupied(input.tables, table.id, order.id));
  });
  return { via: 'queue', order, tables };
}

/** How long a kitchen ticket waits for the service's version before it prints the order as shown. */
export const KITCHEN_REFRESH_LIMIT_MS = 4000;

/**
 * The order a kitchen ticket is printed from: the changes of it waiting here are sent first, then the
 * version the service holds now, so dishes another terminal has sent to the kitchen since `shown` was made
 * are not sent again. Offline, when the service does not answer, or when it takes longer than
 * KITCHEN_REFRESH_LIMIT_MS (the kitchen is not kept waiting): `shown` as it is.
 */
export async function orderForKitchenTicket<O extends Order>(restaurantId: string | null, shown: O, tableId?: string | null): Promise<O> {
  const table = tableId ?? shown.tableId;
  if (isOffline() || !shown.id || !table) return shown;
  const current = async (): Promise<O> => {
    await mustQueue(shown.id, table);
    const { order } = await loadTableOrder(shown.id, table, restaurantId);
    if (!order || order.id !== shown.id || order.status === 'COMPLETED') return shown;
    return { ...shown, ...order };
  };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<O>((resolve) => {
    timer = setTimeout(() => resolve(shown), KITCHEN_REFRESH_LIMIT_MS);
  });
  try {
    return await Promise.race([current().catch(() => shown), late]);
  } finally {
    clearTimeout(timer);
  }
}

/** A kitchen ticket's mark, on the terminal's disk before the ticket goes to the printer. */
export interface KitchenMark {
  entryId: string;
  orderId: string;
  restaurantId: string | null;
  /** The kept copies as they were, put back when the ticket did not print. */
  before: { offline?: Order; cached?: Order };
}

/** How long a mark waits for its ticket's print before the replay sends it anyway (the print is bounded well below). */
export const PRINT_HOLD_MS = 60000;

/**
 * Records, durably, that a kitchen ticket of `printed` is going to the kitchen: the kept copies and a queued
 * mark, held back from the replay until the print is known. Throws StorageFullError or JournalWriteError
 * when it cannot be kept: the ticket must not print then (the next one would send the same dishes again).
 */
export async function journalKitchenMark(restaurantId: string | null, printed: Order, tableId?: string | null): Promise<KitchenMark> {
  const orderId = printed.id;
  const items = printedQuantities(printed);
  // Behind a queued change of the order the mark is moved onto the service's counts when it is sent.
  const behind = await mustQueue(orderId, tableId ?? printed.tableId);
  const before = {
    offline: findOfflineOrder(orderId),
    cached: restaurantId ? readCacheList<Order>('active_orders', restaurantId).find((order) => order.id === orderId) : undefined,
  };
  const entryId = await durably(() => {
    updateOfflineOrder(orderId, markAllPrinted);
    if (restaurantId) markCachedOrderPrinted(restaurantId, orderId);
    const payload = behind ? { id: orderId, items, printedBefore: printedCounts(printed) } : { id: orderId, items };
    return enqueueMarkKotPrinted(payload, { holdUntil: Date.now() + PRINT_HOLD_MS });
  });
  return { entryId, orderId, restaurantId, before };
}

/**
 * The ticket did not print: the mark is taken back (unless it was sent meanwhile) and the kept copies are
 * as they were, so the dishes can be sent again. Answers whether it was taken back.
 */
export function withdrawKitchenMark(mark: KitchenMark): boolean {
  const taken = atomically(() => {
    const queue = readQueue();
    const entry = queue.find((queued) => queued.id === mark.entryId);
    if (!entry || entry.sent) return false;
    writeQueue(queue.filter((queued) => queued.id !== mark.entryId));
    if (mark.before.offline) updateOfflineOrder(mark.orderId, () => mark.before.offline!);
    const cached = mark.before.cached;
    if (mark.restaurantId && cached) {
      const active = readCacheList<Order>('active_orders', mark.restaurantId);
      writeCache('active_orders', mark.restaurantId, active.map((order) => (order.id === mark.orderId ? cached : order)));
    }
    return true;
  });
  refreshPendingCount();
  return taken;
}

/**
 * The ticket printed (or may have): the mark is released and sent now, with the changes of the order
 * waiting before it. Answers 'service' once the service holds it, 'queue' while it waits (offline, no
 * answer, or a session that ended: it stays queued for the next sign-in of this restaurant).
 */
export async function deliverKitchenMark(mark: KitchenMark): Promise<'service' | 'queue'> {
  rewriteQueuedEntry(mark.entryId, (entry) => {
    const released = { ...entry };
    delete released.holdUntil;
    return released;
  });
  if (isOffline()) return 'queue';
  await settleQueueFirst();
  return readQueue().some((entry) => entry.id === mark.entryId) ? 'queue' : 'service';
}

/** The host's answer to a print whose job was handed over but not confirmed: the ticket may be out. */
export const PRINT_UNCONFIRMED = 'The printer may have printed this ticket. Check before printing again.';

/** True when a print failure says the ticket may have printed (the kitchen mark is kept then). */
export function mayHavePrinted(failure: string): boolean {
  return failure.includes(PRINT_UNCONFIRMED);
}

/** Journals the mark of a ticket already printed and delivers it (a print the web view's dialog made). */
export async function markKotPrinted(restaurantId: string | null, printed: Order, tableId?: string | null): Promise<'service' | 'queue'> {
  return deliverKitchenMark(await journalKitchenMark(restaurantId, printed, tableId));
}

/** The order as paid with `method`: completed and final. */
export const completedOrder = <O extends Order>(order: O, method: string): O => ({
  ...order,
  status: 'COMPLETED',
  paymentMethod: method,
  isFinalBill: true,
  isDraft: false,
});

export type CompleteResult =
  | { via: 'service'; order: Order }
  | { via: 'queue'; order: Order | undefined; tables: Table[] };

/** The amount a payment of `shown` collects (its net, when known) and the revision it was taken on. */
export function collectedFor(shown: Order | undefined): { amount?: number; revision?: number } {
  if (!shown) return {};
  const net = shown.finalAmount;
  // To the paisa as the service rounds the net: half away from zero on its decimal digits (1044.225 is
  // 1044.23; the float product 104422.49999… would round the other way).
  const amount = net === undefined || net === null || net === '' || !Number.isFinite(readMoney(net, NaN)) ? undefined : Number(toPaise(net)) / 100;
  return {
    ...(amount !== undefined && Number.isFinite(amount) ? { amount } : {}),
    ...(typeof shown.revision === 'number' ? { revision: shown.revision } : {}),
  };
}

/** The figures of a payment refused because the bill moved since it was shown, or null. */
function billMoved(error: unknown): { collected: number; total: number } | null {
  const response = (error as { response?: { status?: number; data?: unknown } })?.response;
  const body = response?.data as { code?: unknown; collectedAmount?: unknown; orderTotal?: unknown } | undefined;
  if (response?.status !== 409 || body?.code !== 'AMOUNT_MISMATCH') return null;
  return { collected: Number(body.collectedAmount), total: Number(body.orderTotal) };
}

/**
 * Completes the order with a payment method and frees its table. `shown` is the bill the cashier collected
 * (else this terminal's kept copy): the service refuses the payment when the order's net is no longer that.
 */
export async function completeOrder(
  restaurantId: string,
  orderId: string,
  method: PaymentMethod,
  tables: Table[],
  tableId: string | null | undefined,
  shown?: Order | null,
): Promise<CompleteResult> {
  // What was collected is the bill this terminal shows; the service refuses it when the bill has moved.
  const collected = collectedFor(shown?.id === orderId ? shown : findKeptOrder(orderId, restaurantId));
  if (await mustQueue(orderId, tableId)) {
    return durably(() => {
      const stored = updateOfflineOrder(orderId, (order) => completedOrder(order, method));
      const next = tableId ? storeTables(restaurantId, withTableEmptied(tables, tableId)) : tables;
      enqueueCompletePayment({ id: orderId, paymentMethod: method, ...collected });
      return { via: 'queue' as const, order: stored, tables: next };
    });
  }
  let data: Order;
  try {
    ({ data } = await orderApi.completePayment(orderId, { paymentMethod: method, ...collected }));
  } catch (error) {
    const moved = billMoved(error);
    if (moved) throw new OrderRefusal(ORDER_TEXT.billMoved(moved.collected, moved.total));
    throw error;
  }
  removeOfflineOrders(orderId);
  return { via: 'service', order: data };
}

/**
 * Cancels the order and frees its table (offline: the service never hears of an order it never saw). An
 * order with dishes the kitchen already has needs `voidReason`.
 */
export async function deleteOrder(
  restaurantId: string,
  orderId: string,
  tables: Table[],
  tableId: string,
  voidReason?: string,
): Promise<{ via: 'service' } | { via: 'queue'; tables: Table[] }> {
  if (await mustQueue(orderId, tableId)) {
    return durably(() => {
      enqueueDeleteOrder({ id: orderId, ...(voidReason ? { voidReason } : {}) });
      return { via: 'queue' as const, tables: storeTables(restaurantId, withTableEmptied(tables, tableId)) };
    });
  }
  await orderApi.remove(orderId, undefined, voidReason);
  removeOfflineOrders(orderId);
  return { via: 'service' };
}

/** Moves the order to an empty table; only online, and only once its queued changes have synced. */
export async function transferOrder(orderId: string, tableId: string, newTableId: string): Promise<'done' | 'offline'> {
  if (isOffline()) return 'offline';
  if (await mustQueue(orderId, tableId)) {
    if (isOffline()) return 'offline';
    throw new OrderRefusal(ORDER_TEXT.transferWaits);
  }
  await orderApi.transferTable(orderId, { newTableId });
  return 'done';
}

/** Frees a table that has no order: on the service, or offline in this terminal's list only. */
export async function clearTable(
  restaurantId: string,
  table: Table,
  tables: Table[],
): Promise<{ via: 'service' } | { via: 'local'; tables: Table[] }> {
  if (isOffline()) return { via: 'local', tables: storeTables(restaurantId, withTableEmptied(tables, table.id)) };
  await tableApi.update(table.id, { number: table.number, capacity: table.capacity, status: 'EMPTY', currentOrderId: null });
  return { via: 'service' };
}
