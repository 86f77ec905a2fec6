// What the POS ticket preview shows for an order: kitchen copy or bill.
import { readLineName, readMoney, readQuantity, readTicketBillNumber, readTicketTableLabel } from '../core/readers';
import type { Order } from '../core/types';
import type { BillAmounts, BillRow } from './billFigures';

export type PreviewMode = 'bill' | 'kot';

/** `roundOff` is the stored rupee round-off, 0 when none; `halfRate` is a plain number: "2.5", "6", "9". */
export interface TicketFigures extends BillAmounts {
  billNumber: string;
  tableLabel: string;
  hasNewItems: boolean;
  statusText: string;
  rows: BillRow[];
  discountLabel: string;
}

/** First of the values whose float parse is a non-zero number; 0 when none. */
function firstNonZero(...values: unknown[]): number {
  for (const value of values) {
    const n = readMoney(value);
    if (n) return n;
  }
  return 0;
}

export function ticketFigures(order: Order, mode: PreviewMode, gstRate: number): TicketFigures {
  const lines = order.items ?? [];
  const owed = (line: (typeof lines)[number]) => readQuantity(line.quantity) - readQuantity(line.kotPrintedQuantity);
  const hasNewItems = lines.some((line) => owed(line) > 0);
  const onlyNew = mode === 'kot' && hasNewItems;
  const rows: BillRow[] = [];
  for (const line of lines) {
    const quantity = onlyNew ? owed(line) : readQuantity(line.quantity);
    if (quantity <= 0) continue;
    const price = readMoney(line.price);
    rows.push({
      name: readLineName(line as Record<string, unknown>, 'Unknown Item').toUpperCase(),
      quantity,
      price,
      amount: price * quantity,
    });
  }
  const tax = firstNonZero(order.tax_amount, order.taxAmount);
  let statusText: string;
  if (mode === 'kot') statusText = hasNewItems ? 'KITCHEN COPY' : 'KITCHEN COPY (REPRINT)';
  else statusText = order.isFinalBill ? 'PAID / FINAL' : 'DRAFT / INVOICE';
  return {
    billNumber: readTicketBillNumber(order),
    tableLabel: readTicketTableLabel(order),
    hasNewItems,
    statusText,
    rows,
    subtotal: firstNonZero(order.total_amount, order.totalAmount),
    discount: firstNonZero(order.discountAmount, order.discount_amount),
    discountLabel: order.couponCode || 'Promo',
    tax,
    cgst: order.cgstAmount !== undefined && order.cgstAmount !== null ? readMoney(order.cgstAmount) : tax / 2,
    sgst: order.sgstAmount !== undefined && order.sgstAmount !== null ? readMoney(order.sgstAmount) : tax / 2,
    roundOff: readMoney(order.roundOffAmount),
    net: firstNonZero(order.final_amount, order.finalAmount),
    halfRate: String(gstRate / 2),
  };
}

const two = (n: number) => String(n).padStart(2, '0');

/** Local date in the web view's locale. */
export function localDate(moment: Date): string {
  return moment.toLocaleDateString();
}

/** Local time as HH:MM:SS. */
export function localTime(moment: Date): string {
  return `${two(moment.getHours())}:${two(moment.getMinutes())}:${two(moment.getSeconds())}`;
}
