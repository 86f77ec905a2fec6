import type { Order, OrderItem, Restaurant, Table } from '../../core/types';
import {
  readBillNumber,
  readDiscountAmount,
  readFinalAmount,
  readGstRate,
  readLineName,
  readMoney,
  readQuantity,
  readTaxAmount,
  readTotalAmount,
} from '../../core/readers';
import { amountText, rupees } from '../../core/money';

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

export function unprintedQuantity(line: OrderItem): number {
  return readQuantity(line.quantity) - readQuantity(line.kotPrintedQuantity ?? 0);
}

export function lineName(line: OrderItem): string {
  return readLineName(line, 'Unknown Item').toUpperCase();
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
    const quantity = kotMode && hasUnprinted ? unprintedQuantity(line) : readQuantity(line.quantity);
    if (quantity <= 0) return;
    const price = readMoney(line.price);
    lines.push({
      key: String(line.id ?? index),
      name: lineName(line),
      quantity,
      price: amountText(price),
      total: rupees(price * quantity),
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
    const discount = readDiscountAmount(order);
    const tax = readTaxAmount(order);
    totals = {
      subtotal: rupees(readTotalAmount(order)),
      discount: discount > 0 ? { label: `Discount (${order.couponCode || 'Promo'})`, amount: `- ${rupees(discount)}` } : null,
      gstHalfLabel: String(readGstRate(restaurant) / 2),
      gstHalfAmount: rupees(tax / 2),
      net: rupees(readFinalAmount(order)),
    };
  }

  return {
    billLabel: kotMode ? 'KOT NO' : 'BILL NO',
    billNumber: readBillNumber(order),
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
