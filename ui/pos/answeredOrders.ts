// The open-orders cache kept in step with the service's answers, instead of reading every open order again.
import { updateCacheList } from '../core/offline';
import type { Order } from '../core/types';
import { LOG } from './messages';

/** Puts the answered version of `order` in the restaurant's open-orders cache, or takes it out once it is not open. */
export function keepOpenOrder(restaurantId: string, order: Order): void {
  // Only a copy: the operation is done whether or not it can be written, and the next load writes it again.
  try {
    updateCacheList<Order>('active_orders', restaurantId, (open) => {
      const others = open.filter((cached) => cached.id !== order.id);
      return order.status === 'PENDING' ? [...others, order] : others;
    });
  } catch (error) {
    console.error(LOG.activeOrdersCacheFailed, error);
  }
}
