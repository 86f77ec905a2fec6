// The order this terminal builds itself when a table's order is placed or updated offline.
import { readCurrentOrderId, readMoney } from '../readers';
import type { CartLine } from '../store';
import type { CreateOrderPayload, Order, OrderItem, Table } from '../types';
import { carriedKotPrinted } from './kitchenBookkeeping';


/** The priced cart: subtotal, coupon discount, tax and total (unrounded unless a rounding mode is set). */
export interface OrderFigures {
  subtotal: number;
  discount: number;
  tax: number;
  total: number;
  /** Set by a "PAISA" or "RUPEE" restaurant: the order then carries its GST halves and round-off as the service stores them. */
  mode?: string;
  cgst?: number;
  sgst?: number;
  roundOff?: number;
}

/** The GST halves and round-off of a rounding restaurant's order; nothing for "NONE". */
function roundedFigures(figures: OrderFigures): Partial<Order> {
  if (!figures.mode || figures.mode === 'NONE') return {};
  return {
    cgstAmount: figures.cgst ?? figures.tax / 2,
    sgstAmount: figures.sgst ?? figures.tax / 2,
    roundOffAmount: figures.roundOff ?? 0,
  };
}

export interface OfflineOrderInput {
  table: Table;
  restaurantId: string;
  cart: readonly CartLine[];
  couponCode: string | null;
  figures: OrderFigures;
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
    ...roundedFigures(figures),
    billNumber: provisionalBillNumber(input.random),
    isDraft: true,
    createdAt: stamp,
    updatedAt: stamp,
  };
}

/** The place request: the whole line list of the table's order (names kept for items deleted meanwhile). */
export function placeRequest(
  restaurantId: string,
  tableId: string,
  cart: readonly CartLine[],
  couponCode: string | null,
): Omit<CreateOrderPayload, 'id'> {
  return {
    restaurantId,
    tableId,
    items: cart.map((line) => ({
      menuItemId: line.id,
      quantity: line.quantity,
      price: readMoney(line.price),
      ...(line.name ? { name: line.name } : {}),
      ...(categoryName(line) ? { category: categoryName(line) } : {}),
    })),
    couponCode,
  };
}

function categoryName(line: CartLine): string | undefined {
  const category = line.category;
  if (typeof category === 'string') return category || undefined;
  const name = (category as { name?: unknown } | null | undefined)?.name;
  return typeof name === 'string' && name ? name : undefined;
}
