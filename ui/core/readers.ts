// Reading rules for service records that several screens share. A missing or odd field never throws:
// each reader falls back as documented.
import type { Order, Restaurant, Table } from './types';

const present = (value: unknown): boolean => value !== undefined && value !== null;

/** Bill number: `billNumber`, else `bill_number`, else the first `idLength` characters of the id upper-cased, else "N/A". */
export function readBillNumber(order: Partial<Order> | null | undefined, idLength = 8): string {
  if (!order) return 'N/A';
  if (present(order.billNumber)) return String(order.billNumber);
  if (present(order.bill_number)) return String(order.bill_number);
  if (order.id) return String(order.id).substring(0, idLength).toUpperCase();
  return 'N/A';
}

/** Bill number for the POS ticket preview: a non-empty, non-zero `billNumber`, else the id's first 8 characters upper-cased. */
export function readTicketBillNumber(order: Partial<Order> | null | undefined): string {
  const bill = order?.billNumber;
  if (bill !== undefined && bill !== null && bill !== '' && bill !== 0 && bill !== '0') return String(bill);
  return String(order?.id ?? '').substring(0, 8).toUpperCase();
}

/** Table label of an order: `tableName`, else `tableNumber`, else `table.number`, else "N/A". */
export function readTableLabel(order: Partial<Order> | null | undefined): string {
  if (!order) return 'N/A';
  for (const value of [order.tableName, order.tableNumber, order.table?.number]) {
    if (present(value) && value !== '') return String(value);
  }
  return 'N/A';
}

/** Table label for the POS ticket preview: `tableName`, else `table.number`, else "N/A". */
export function readTicketTableLabel(order: Partial<Order> | null | undefined): string {
  for (const value of [order?.tableName, order?.table?.number]) {
    if (present(value) && value !== '') return String(value);
  }
  return 'N/A';
}

/** The PENDING order on a table: `currentOrderId`, else `current_order_id`, else null. */
export function readCurrentOrderId(table: Partial<Table> | null | undefined): string | null {
  if (!table) return null;
  return table.currentOrderId || table.current_order_id || null;
}

/** Integer parse of a line quantity; `fallback` when absent or not a number. */
export function readQuantity(value: unknown, fallback = 0): number {
  if (!present(value) || value === '') return fallback;
  const parsed = parseInt(String(value), 10);
  return Number.isNaN(parsed) ? fallback : parsed;
}

/** Float parse of a price or amount; `fallback` when absent or not a number. */
export function readMoney(value: unknown, fallback = 0): number {
  if (!present(value) || value === '') return fallback;
  const parsed = parseFloat(String(value));
  return Number.isNaN(parsed) ? fallback : parsed;
}

/** First present amount among the given spellings, float-parsed (0 when none). */
export function readAmount(order: Partial<Order> | null | undefined, ...fields: (keyof Order)[]): number {
  if (!order) return 0;
  for (const field of fields) {
    if (present(order[field]) && order[field] !== '') return readMoney(order[field]);
  }
  return 0;
}

/** Order subtotal: `totalAmount`, else `total_amount`. */
export const readTotalAmount = (order: Partial<Order> | null | undefined) => readAmount(order, 'totalAmount', 'total_amount');
/** Coupon discount: `discountAmount`, else `discount_amount`. */
export const readDiscountAmount = (order: Partial<Order> | null | undefined) => readAmount(order, 'discountAmount', 'discount_amount');
/** GST amount: `taxAmount`, else `tax_amount`. */
export const readTaxAmount = (order: Partial<Order> | null | undefined) => readAmount(order, 'taxAmount', 'tax_amount');
/** Amount to pay: `finalAmount`, else `final_amount`. */
export const readFinalAmount = (order: Partial<Order> | null | undefined) => readAmount(order, 'finalAmount', 'final_amount');

/** Display name of an order line: menuItem.name, menu_item.name, name, menuItemName, else `fallback`. */
export function readLineName(line: Record<string, unknown> | null | undefined, fallback = 'Item'): string {
  if (!line) return fallback;
  const nested = (key: string) => {
    const obj = line[key];
    return obj && typeof obj === 'object' ? (obj as { name?: unknown }).name : undefined;
  };
  for (const value of [nested('menuItem'), nested('menu_item'), line.name, line.menuItemName]) {
    if (present(value) && value !== '') return String(value);
  }
  return fallback;
}

export const DEFAULT_GST_RATE = 5;

/**
 * GST rate in percent: `gstPercentage`, then `gst_percentage`; 5 only when no rate is configured.
 * A configured rate of 0 stays 0 (a restaurant exempt from GST is not billed 5 percent).
 */
export function readGstRate(restaurant: Partial<Restaurant> | null | undefined): number {
  if (!restaurant) return DEFAULT_GST_RATE;
  for (const value of [restaurant.gstPercentage, restaurant.gst_percentage]) {
    if (present(value) && value !== '') {
      const rate = parseFloat(String(value));
      if (!Number.isNaN(rate)) return rate;
    }
  }
  return DEFAULT_GST_RATE;
}

/** The services accounting code of restaurant service, which a bill shows under the GSTIN. */
export const RESTAURANT_SERVICE_SAC = '996331';

/** GSTIN of a restaurant: `gst_number`, else `gstNumber`, else "". */
export function readGstNumber(restaurant: Partial<Restaurant> | null | undefined): string {
  return String(restaurant?.gst_number || restaurant?.gstNumber || '');
}

/** Creation time of an order: `time` (analytics rows), else `createdAt`, else `created_at`. */
export function readCreatedAt(order: Partial<Order> | null | undefined): string | undefined {
  return order?.time || order?.createdAt || order?.created_at || undefined;
}

/**
 * paymentMethod, else payment_method. Without either, an open order is "OPEN" (not paid yet), a completed one was
 * paid in cash (records from before the method was kept), and any other has no payment ("").
 */
export function paymentMethodOf(order: Order): string {
  const method = order.paymentMethod || order.payment_method;
  if (method) return method;
  if (order.status === 'PENDING') return 'OPEN';
  return order.status === 'COMPLETED' ? 'CASH' : '';
}
