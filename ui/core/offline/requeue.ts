// Start-up re-queue: every order in the offline order store gets a queued create (and its payment
// when it was paid), unless a change of it is queued or waits for attention, or the service already holds
// this version of it (marked `synced` by the replay).
import { readMoney, readQuantity } from '../readers';
import type { CreateOrderPayload, Order, SyncQueueEntry } from '../types';
import { OFFLINE_ORDERS_KEY, SYNC_QUEUE_KEY } from '../storageKeys';
import { attentionOrderId, readAttention } from './attention';
import { makeEntry, ORDER_ENTRY_TYPES, writeQueue } from './queue';
import { readJsonArrayStrict } from './storage';

/** The "CREATE_ORDER" payload of a stored offline order. */
export function createOrderPayloadOf(order: Order): CreateOrderPayload {
  return {
    id: order.id,
    restaurantId: order.restaurantId ?? '',
    tableId: order.tableId ?? '',
    items: (order.items ?? []).map((line) => ({
      menuItemId: line.menuItemId || line.id,
      quantity: readQuantity(line.quantity),
      price: readMoney(line.price),
    })),
    couponCode: order.couponCode ?? null,
  };
}

/** Re-queues the offline order store into the sync queue; failures are logged and leave the queue as it was. */
export function requeueOfflineOrders(): void {
  try {
    const orders = readJsonArrayStrict<Order>(OFFLINE_ORDERS_KEY);
    if (orders.length === 0) return;
    const queue = readJsonArrayStrict<SyncQueueEntry>(SYNC_QUEUE_KEY);
    const parked = new Set(readAttention().map(attentionOrderId));
    for (const order of orders) {
      const queued = queue.some((entry) => ORDER_ENTRY_TYPES.has(entry.type) && entry.payload?.id === order.id);
      if (queued || parked.has(order.id) || order.synced === true) continue;
      // Not known to have reached the service: sent as a new order, merged onto whatever order the
      // table holds by then rather than replacing it.
      const takenAt = typeof order.createdAt === 'string' && order.createdAt ? { takenAt: order.createdAt } : {};
      queue.push({ ...makeEntry('CREATE_ORDER', { ...createOrderPayloadOf(order), ...takenAt }), base: { revision: 0, items: [] } });
      if (order.status === 'COMPLETED') {
        const amount = readMoney(order.finalAmount, NaN);
        queue.push(
          makeEntry('COMPLETE_PAYMENT', {
            id: order.id,
            paymentMethod: order.paymentMethod || 'CASH',
            ...(Number.isFinite(amount) ? { amount: Math.round(amount * 100) / 100 } : {}),
          }),
        );
      }
    }
    writeQueue(queue);
  } catch (error) {
    console.error('Migration error for old queue:', error);
  }
}
