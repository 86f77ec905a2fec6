// The order this terminal builds itself when a table's order is placed or updated offline.
import { readCurrentOrderId, readMoney } from '../core/readers';
import type { CartLine } from '../core/store';
import type { CreateOrderPayload, Order, OrderItem, SyncQueueEntry, Table } from '../core/types';
import { carriedKotPrinted } from './kitchenBookkeeping';
import type { CartFigures } from './pricing';

export interface OfflineOrderInput {
  table: Table;
  restaurantId: string;
  cart: readonly CartLine[];
  couponCode: string | null;
  figures: CartFigures;
  /** Lines of the order's previous version, for the kitchen counts. */
  previousLines?: readonly OrderItem[];
  now: Date;
  newId: () => string;
  /** A number in [0, 1), as Math.random. */
  random: () => number;
}

/** A provisional bill number: "OFF-" and a whole number from 1000 to 9999. */
export function provisionalBillNumber(random: () => number): string {
  return `OFF-${1000 + Math.floor(random() * 9000)}`;
}

export function buildOfflineOrder(input: OfflineOrderInput): Order {
  const { table, cart, figures, now } = input;
  const stamp = now.toISOString();
  return {
    id: readCurrentOrderId(table) ?? input.newId(),
    restaurantId: input.restaurantId,
    tableId: table.id,
    tableName: table.number ?? 'N/A',
    status: 'PENDING',
    items: cart.map((line) => ({
      id: input.newId(),
      menuItemId: line.id,
      name: line.name,
      price: readMoney(line.price),
      quantity: line.quantity,
      kotPrintedQuantity: carriedKotPrinted(line, input.previousLines),
      menu_item: { name: line.name },
    })),
    couponCode: input.couponCode,
    totalAmount: figures.subtotal,
    discountAmount: figures.discount,
    taxAmount: figures.tax,
    finalAmount: figures.total,
    billNumber: provisionalBillNumber(input.random),
    isDraft: true,
    createdAt: stamp,
    updatedAt: stamp,
  };
}

/** The place request: the whole line list of the table's order. */
export function placeRequest(
  restaurantId: string,
  tableId: string,
  cart: readonly CartLine[],
  couponCode: string | null,
): Omit<CreateOrderPayload, 'id'> {
  return {
    restaurantId,
    tableId,
    items: cart.map((line) => ({ menuItemId: line.id, quantity: line.quantity, price: readMoney(line.price) })),
    couponCode,
  };
}

/**
 * The queued create of an order placed offline. A new order, or one whose create still waits in the
 * queue, carries its id. An order the service already has (the table's order, without a queued create)
 * goes without the id: the service refuses a second create of an id, but replaces the lines of the
 * table's open order when the create names none, exactly as for an update sent online.
 */
export function offlineCreatePayload(
  request: Omit<CreateOrderPayload, 'id'>,
  orderId: string,
  tablesOrderId: string | null,
  queue: readonly SyncQueueEntry[],
): Omit<CreateOrderPayload, 'id'> & { id?: string } {
  const createQueued = queue.some((entry) => entry.type === 'CREATE_ORDER' && entry.payload?.id === orderId);
  if (tablesOrderId === orderId && !createQueued) return { ...request };
  return { ...request, id: orderId };
}
