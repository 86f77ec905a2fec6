// Orders kept on this terminal: the offline order store first, then the active-orders cache.
import { findOfflineOrder, readCacheList } from '../offline';
import type { Order } from '../types';

/** The order with this id kept on this terminal, or undefined. */
export function findKeptOrder(orderId: string, restaurantId: string | null | undefined): Order | undefined {
  return (
    findOfflineOrder(orderId) ??
    (restaurantId ? readCacheList<Order>('active_orders', restaurantId).find((order) => order.id === orderId) : undefined)
  );
}
