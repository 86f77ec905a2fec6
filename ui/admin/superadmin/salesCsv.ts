import type { Order, OrderItem } from '../../core/types';
import { csvText } from '../../core/csv';
import { paymentMethodOf } from '../../core/readers';

// The text of a venue's sales export: a header row, then one row per order in the order received.

export const SALES_CSV_HEADER = [
  'Order ID',
  'Date',
  'Table',
  'Payment Method',
  'Subtotal',
  'Tax',
  'Final Amount',
  'Status',
  'Items',
] as const;

const present = (value: unknown) => value !== undefined && value !== null && value !== '';

/** The bill number (0 counts as none), else the id, without "#". */
function orderId(order: Order): unknown {
  return order.billNumber || order.bill_number || order.id;
}

function createdText(order: Order, formatDateTime: (date: Date) => string): string {
  const created = order.createdAt || order.created_at;
  if (!created) return '';
  const date = new Date(created);
  return Number.isNaN(date.getTime()) ? String(created) : formatDateTime(date);
}

function tableText(order: Order): unknown {
  if (present(order.table?.number)) return order.table?.number;
  if (present(order.tableNumber)) return order.tableNumber;
  return 'N/A';
}

const itemName = (line: OrderItem) => line.menuItem?.name || line.name || 'Unknown';

/** One order's cells, in header order. */
export function salesCsvValues(order: Order, formatDateTime: (date: Date) => string): unknown[] {
  return [
    orderId(order),
    createdText(order, formatDateTime),
    tableText(order),
    paymentMethodOf(order),
    order.totalAmount ?? order.total_amount ?? 0,
    order.taxAmount ?? order.tax_amount ?? 0,
    order.finalAmount ?? order.final_amount ?? 0,
    order.status,
    (order.items ?? []).map(itemName).join('; '),
  ];
}

const localeDateTime = (date: Date) => date.toLocaleString();

/** Every cell quoted; cells joined by ",", rows by "\n", nothing after the last row. */
export function buildSalesCsv(orders: Order[], formatDateTime: (date: Date) => string = localeDateTime): string {
  const rows = [SALES_CSV_HEADER as readonly unknown[], ...orders.map((order) => salesCsvValues(order, formatDateTime))];
  return csvText(rows);
}
