import type { Order } from '../../core/types';
import { csvText } from '../../core/csv';
import { utcCalendarDate } from '../../core/dateRules';
import { paymentMethodOf } from '../../core/readers';
import { analyticsOrderLabel, lineText } from './orderDisplay';

// The text of an orders export: one quoted row per order, in the order the service sent them.

export const ORDERS_CSV_HEADER = [
  'Bill Number',
  'Order ID',
  'Date & Time',
  'Table',
  'Items Ordered',
  'Payment Method',
  'Subtotal (Before Tax)',
  'Tax Amount',
  'Final Amount',
  'Status',
] as const;

function createdAtText(order: Order, formatDateTime: (date: Date) => string): string {
  const created = order.createdAt || order.created_at;
  if (!created) return '';
  const date = new Date(created);
  return Number.isNaN(date.getTime()) ? String(created) : formatDateTime(date);
}

function tableOf(order: Order): string | number {
  const nested = order.table?.number;
  if (nested !== undefined && nested !== null && nested !== '') return nested;
  if (order.tableNumber !== undefined && order.tableNumber !== null && order.tableNumber !== '') return order.tableNumber;
  return 'N/A';
}

/** The values of one order's row, in header order. */
export function orderCsvValues(order: Order, formatDateTime: (date: Date) => string): unknown[] {
  return [
    analyticsOrderLabel(order),
    order.id,
    createdAtText(order, formatDateTime),
    tableOf(order),
    (order.items ?? []).map((line) => lineText(line, 'Unknown')).join('; '),
    paymentMethodOf(order),
    order.totalAmount ?? order.total_amount ?? 0,
    order.taxAmount ?? order.tax_amount ?? 0,
    order.finalAmount ?? order.final_amount ?? 0,
    order.status,
  ];
}

const localeDateTime = (date: Date) => date.toLocaleString();

/** The whole document: header, then one row per order; rows joined by "\n", none after the last. */
export function buildOrdersCsv(orders: Order[], formatDateTime: (date: Date) => string = localeDateTime): string {
  const rows = [ORDERS_CSV_HEADER as readonly unknown[], ...orders.map((order) => orderCsvValues(order, formatDateTime))];
  return csvText(rows);
}

/** "orders_export_2025-03-15.csv", or "daily_shift_report_…" for staff; the date is the UTC date of now. */
export function ordersCsvFileName(isStaff: boolean, now: Date): string {
  return `${isStaff ? 'daily_shift_report_' : 'orders_export_'}${utcCalendarDate(now)}.csv`;
}
