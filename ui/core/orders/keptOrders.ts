// Orders kept on this terminal (the offline order store first, then the active-orders cache), and which
// version of a table's order the terminal shows.
import { orderApi } from '../api';
import { isOffline } from '../isOnline';
import { findOfflineOrder, isQueuedFor, readCacheList, readQueue } from '../offline';
import type { Order } from '../types';

/** The order with this id kept on this terminal, or undefined. */
export function findKeptOrder(orderId: string, restaurantId: string | null | undefined): Order | undefined {
  return (
    findOfflineOrder(orderId) ??
    (restaurantId ? readCacheList<Order>('active_orders', restaurantId).find((order) => order.id === orderId) : undefined)
  );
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
