// Offline changes made from the floor screen: caches first, then the queue (which announces the change).
import { newId } from '../../core/ids';
import {
  enqueueCompletePayment,
  enqueueCreateTable,
  enqueueDeleteOrder,
  enqueueDeleteTable,
  enqueueMarkKotPrinted,
  updateOfflineOrder,
  writeCache,
} from '../../core/offline';
import type { Order, PaymentMethod, Table } from '../../core/types';

/** The list with one table set to "EMPTY" without an order, also written to the tables cache. */
export function freeTableLocally(tables: Table[], tableId: string, restaurantId: string): Table[] {
  const next = tables.map((table) =>
    table.id === tableId ? { ...table, status: 'EMPTY', currentOrderId: null, current_order_id: null } : table,
  );
  writeCache('tables', restaurantId, next);
  return next;
}

export function addTableOffline(
  tables: Table[],
  number: string,
  capacity: number,
  restaurantId: string,
  now: Date = new Date(),
): Table[] {
  const id = newId();
  const stamp = now.toISOString();
  const table: Table = {
    id,
    number,
    capacity,
    restaurantId,
    status: 'EMPTY',
    currentOrderId: null,
    createdAt: stamp,
    updatedAt: stamp,
  };
  const next = [...tables, table];
  writeCache('tables', restaurantId, next);
  enqueueCreateTable({ id, number, capacity, restaurantId, status: 'EMPTY' });
  return next;
}

/** Removes the table; a table created offline only loses its queued create. */
export function deleteTableOffline(tables: Table[], tableId: string, restaurantId: string): Table[] {
  const next = tables.filter((table) => table.id !== tableId);
  writeCache('tables', restaurantId, next);
  enqueueDeleteTable({ id: tableId });
  return next;
}

/** Sets every line's printed count to its quantity. */
export function markLinesPrinted(order: Order): Order {
  return {
    ...order,
    items: (order.items ?? []).map((line) => ({ ...line, kotPrintedQuantity: parseInt(String(line.quantity), 10) || 0 })),
  };
}

/** Marks the stored offline order (when there is one) and, offline, queues the mark. */
export function markKotPrintedLocally(orderId: string, offline: boolean): void {
  updateOfflineOrder(orderId, markLinesPrinted);
  if (offline) enqueueMarkKotPrinted({ id: orderId });
}

/**
 * Completes an order offline: the stored order turns "COMPLETED", the table is freed and the payment is
 * queued once. Answers the new table list and the stored order (when the store held it).
 */
export function finalizeOffline(
  tables: Table[],
  tableId: string | null,
  orderId: string,
  paymentMethod: PaymentMethod,
  restaurantId: string,
): { tables: Table[]; storedOrder: Order | undefined } {
  const storedOrder = updateOfflineOrder(orderId, (order) => ({
    ...order,
    status: 'COMPLETED',
    paymentMethod,
    isFinalBill: true,
    isDraft: false,
  }));
  const next = tableId ? freeTableLocally(tables, tableId, restaurantId) : tables;
  enqueueCompletePayment({ id: orderId, paymentMethod });
  return { tables: next, storedOrder };
}

/** Deletes an order offline (cancelling its queued create and payment when the service never saw it). */
export function deleteOrderOffline(tables: Table[], tableId: string, orderId: string, restaurantId: string): Table[] {
  const next = freeTableLocally(tables, tableId, restaurantId);
  enqueueDeleteOrder({ id: orderId });
  return next;
}
