import { readAmount } from '../../core/readers';
import type { Order, OrderItem } from '../../core/types';

// How the dashboard, the analytics screen and the orders export show one order.

function present<T>(value: T | null | undefined): value is T {
  return value !== undefined && value !== null;
}

/** "#" and the bill number; without one, "#" and the first `idChars` characters of the id in capitals. */
export function orderLabel(order: Order, idChars: 6 | 8, useSnakeCase: boolean): string {
  if (present(order.billNumber)) return `#${order.billNumber}`;
  if (useSnakeCase && present(order.bill_number)) return `#${order.bill_number}`;
  if (order.id) return `#${String(order.id).slice(0, idChars).toUpperCase()}`;
  return '#N/A';
}

/** The dashboard's label: bill number, else 6 characters of the id. */
export const dashboardOrderLabel = (order: Order) => orderLabel(order, 6, false);
/** The analytics screen's and the export's label: either bill-number spelling, else 8 characters of the id. */
export const analyticsOrderLabel = (order: Order) => orderLabel(order, 8, true);

/** A line's name for lists: menuItem.name, menuItemName, name, else the given default. */
export function lineName(line: OrderItem, fallback: string): string {
  return line.menuItem?.name || line.menuItemName || line.name || fallback;
}

/** "2x Paneer Tikka": the quantity as given (1 when absent), "x ", the name. */
export function lineText(line: OrderItem, fallback: string): string {
  const quantity = present(line.quantity) && line.quantity !== '' ? line.quantity : 1;
  return `${quantity}x ${lineName(line, fallback)}`;
}

/** Sum of the lines' quantities read as integers; a line that reads as no number or 0 counts 1. */
export function itemCount(order: Order): number {
  return (order.items ?? []).reduce((sum, line) => sum + (parseInt(String(line.quantity), 10) || 1), 0);
}

export interface ItemsBreakdown {
  /** "6 items: 2x A, 1x B +1 more" */
  text: string;
  /** The same without the count, for the hover text. */
  title: string;
}

/** The items cell of the analytics orders table: the count, the first two lines, and how many more. */
export function itemsBreakdown(order: Order): ItemsBreakdown {
  const lines = order.items ?? [];
  let title = lines
    .slice(0, 2)
    .map((line) => lineText(line, 'Item'))
    .join(', ');
  if (lines.length > 2) title += ` +${lines.length - 2} more`;
  return { text: `${itemCount(order)} items: ${title}`, title };
}

/** The net amount shown in the analytics orders table. */
export const analyticsNetAmount = (order: Order) =>
  readAmount(order, 'finalAmount', 'final_amount', 'totalAmount', 'total_amount');

/** The amount shown in the dashboard's recent orders: what was billed, as in the analytics table. */
export const dashboardAmount = analyticsNetAmount;

/** "Table 4" from tableNumber, else table.number, else "N/A". */
export function analyticsTableText(order: Order): string {
  if (present(order.tableNumber) && order.tableNumber !== '') return `Table ${order.tableNumber}`;
  if (present(order.table?.number) && order.table?.number !== '') return `Table ${order.table?.number}`;
  return 'N/A';
}
