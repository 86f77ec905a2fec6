// Orders kept on this terminal (the offline order store first, then the active-orders cache), and which
// version of a table's order the terminal shows.
import { orderApi } from '../api';
import { isOffline } from '../isOnline';
import { findOfflineOrder, isQueuedFor, readAttention, readCacheList, readQueue } from '../offline';
import { readQuantity } from '../readers';
import type { Order } from '../types';
import { lineMenuItemId } from './orderLines';

/**
 * The order with this id kept on this terminal, or undefined: this terminal's own copy while its changes
 * are not known to the service, else the newer of that copy and the active-orders cache (loaded from the
 * service, it also shows other terminals' changes and tickets).
 */
export function findKeptOrder(orderId: string, restaurantId: string | null | undefined): Order | undefined {
  const own = findOfflineOrder(orderId);
  const cached = restaurantId ? readCacheList<Order>('active_orders', restaurantId).find((order) => order.id === orderId) : undefined;
  if (!own) return cached;
  if (!cached || !own.synced || typeof own.revision !== 'number') return own;
  return typeof cached.revision === 'number' && cached.revision >= own.revision ? cached : own;
}

/**
 * The order with the kitchen-ticket marks this terminal has not delivered yet: a copy loaded from the
 * service (or a cache it refreshed) must not show dishes already printed here as owed to the kitchen.
 */
export function withUndeliveredMarks(order: Order): Order {
  const marked = new Map<string, number>();
  for (const entry of [...readQueue(), ...readAttention().map((item) => item.entry)]) {
    if (entry.type !== 'MARK_KOT_PRINTED' || entry.payload?.id !== order.id || !Array.isArray(entry.payload.items)) continue;
    for (const { menuItemId, quantity } of entry.payload.items as { menuItemId: string; quantity: number }[]) {
      marked.set(menuItemId, Math.max(marked.get(menuItemId) ?? 0, quantity));
    }
  }
  if (marked.size === 0 || !order.items) return order;
  return {
    ...order,
    items: order.items.map((line) => {
      const id = lineMenuItemId(line);
      const left = marked.get(id);
      if (left === undefined) return line;
      const covered = Math.min(readQuantity(line.quantity), left);
      marked.set(id, left - covered);
      return { ...line, kotPrintedQuantity: Math.max(readQuantity(line.kotPrintedQuantity), covered) };
    }),
  };
}

export interface LoadedTableOrder {
  order: Order | null;
  /** The service's copy ('service'), this terminal's ('kept'), or none found. */
  from: 'service' | 'kept' | 'none';
}

/**
 * The version of a table's order to show and to change: this terminal's copy while changes of it wait in
 * the queue (it is the newest), else the service's, else (offline, or the service failing) the kept copy.
 * `onFetchFailed` hears why the service's copy could not be had.
 */
export async function loadTableOrder(
  orderId: string,
  tableId: string,
  restaurantId: string | null | undefined,
  onFetchFailed: (error?: unknown) => void = () => {},
): Promise<LoadedTableOrder> {
  const found = await findTableOrder(orderId, tableId, restaurantId, onFetchFailed);
  return found.order ? { ...found, order: withUndeliveredMarks(found.order) } : found;
}

async function findTableOrder(
  orderId: string,
  tableId: string,
  restaurantId: string | null | undefined,
  onFetchFailed: (error?: unknown) => void,
): Promise<LoadedTableOrder> {
  const kept = () => {
    const order = findKeptOrder(orderId, restaurantId);
    return order?.items ? { order, from: 'kept' as const } : { order: null, from: 'none' as const };
  };
  if (isQueuedFor(readQueue(), orderId, tableId) && findKeptOrder(orderId, restaurantId)?.items) return kept();
  if (isOffline()) {
    onFetchFailed();
    return kept();
  }
  try {
    const { data } = await orderApi.findOne(orderId);
    return data?.items ? { order: data, from: 'service' } : { order: null, from: 'none' };
  } catch (error) {
    onFetchFailed(error);
    return kept();
  }
}
