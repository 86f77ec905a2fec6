import type { Order, OrderItem, Restaurant, Table } from '../../core/types';

// What the floor screen's on-screen ticket shows for an order, in KOT mode or bill mode.

export interface TicketLine {
  key: string;
  name: string;
  quantity: number;
  price: string;
  total: string;
}

export interface TicketTotals {
  subtotal: string;
  discount: { label: string; amount: string } | null;
  gstHalfLabel: string;
  gstHalfAmount: string;
  net: string;
}

export interface TicketView {
  billLabel: 'KOT NO' | 'BILL NO';
  billNumber: string;
  tableLabel: string;
  statusText: string;
  lines: TicketLine[];
  totals: TicketTotals | null;
}

const money = (value: number): string => value.toFixed(2);

function toNumber(value: unknown): number {
  const n = typeof value === 'number' ? value : parseFloat(String(value ?? ''));
  return Number.isFinite(n) ? n : 0;
}

function toInteger(value: unknown): number {
  const n = typeof value === 'number' ? Math.trunc(value) : parseInt(String(value ?? ''), 10);
  return Number.isFinite(n) ? n : 0;
}

/** First present of the camelCase and snake_case spellings, as a number. */
function amount(order: Order, camel: keyof Order, snake: keyof Order): number {
  const value = order[camel] ?? order[snake];
  return toNumber(value);
}

export function unprintedQuantity(line: OrderItem): number {
  return toInteger(line.quantity) - toInteger(line.kotPrintedQuantity ?? 0);
}

export function lineName(line: OrderItem): string {
  return (line.menuItem?.name ?? line.menu_item?.name ?? line.name ?? 'Unknown Item').toUpperCase();
}

export function ticketBillNumber(order: Order): string {
  if (order.billNumber !== undefined && order.billNumber !== null) return String(order.billNumber);
  if (order.bill_number !== undefined && order.bill_number !== null) return String(order.bill_number);
  return String(order.id ?? '').slice(0, 8).toUpperCase();
}

/** The GST rate in percent: the restaurant's, or 5 when absent or 0. */
export function gstRate(restaurant: Restaurant | null | undefined): number {
  const rate = toNumber(restaurant?.gstPercentage);
  return rate || 5;
}

export function buildTicketView(
  order: Order,
  kotMode: boolean,
  table: Table | null | undefined,
  restaurant: Restaurant | null | undefined,
): TicketView {
  const items = order.items ?? [];
  const hasUnprinted = items.some((line) => unprintedQuantity(line) > 0);
  const lines: TicketLine[] = [];
  items.forEach((line, index) => {
    const quantity = kotMode && hasUnprinted ? unprintedQuantity(line) : toInteger(line.quantity);
    if (quantity <= 0) return;
    const price = toNumber(line.price);
    lines.push({
      key: String(line.id ?? index),
      name: lineName(line),
      quantity,
      price: money(price),
      total: `₹${money(price * quantity)}`,
    });
  });

  const tableLabel =
    table?.number !== undefined && table?.number !== null && table.number !== ''
      ? String(table.number)
      : order.table?.number !== undefined && order.table?.number !== null
        ? String(order.table.number)
        : 'N/A';

  let statusText: string;
  if (kotMode) statusText = hasUnprinted ? 'KITCHEN COPY' : 'KITCHEN COPY (REPRINT)';
  else statusText = order.status === 'COMPLETED' ? 'PAID / FINAL' : 'DRAFT';

  let totals: TicketTotals | null = null;
  if (!kotMode) {
    const discount = amount(order, 'discountAmount', 'discount_amount');
    const tax = amount(order, 'taxAmount', 'tax_amount');
    totals = {
      subtotal: `₹${money(amount(order, 'totalAmount', 'total_amount'))}`,
      discount: discount > 0 ? { label: `Discount (${order.couponCode || 'Promo'})`, amount: `- ₹${money(discount)}` } : null,
      gstHalfLabel: String(gstRate(restaurant) / 2),
      gstHalfAmount: `₹${money(tax / 2)}`,
      net: `₹${money(amount(order, 'finalAmount', 'final_amount'))}`,
    };
  }

  return {
    billLabel: kotMode ? 'KOT NO' : 'BILL NO',
    billNumber: ticketBillNumber(order),
    tableLabel,
    statusText,
    lines,
    totals,
  };
}

/** Local date and two-digit time of the order's creation (now when it has none). */
export function ticketDateTime(order: Order): { date: string; time: string } {
  const text = order.createdAt ?? order.created_at;
  const when = text ? new Date(text) : new Date();
  const valid = Number.isNaN(when.getTime()) ? new Date() : when;
  return {
    date: valid.toLocaleDateString(),
    time: valid.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false }),
  };
}
