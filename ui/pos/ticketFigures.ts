// What the POS ticket preview shows for an order: kitchen copy or bill.
import type { RoundingMode } from '../core/money';
import { readLineName, readMoney, readQuantity, readTicketBillNumber, readTicketTableLabel } from '../core/readers';
import type { Order } from '../core/types';
import { billAmounts, type BillAmounts, type BillRow } from './billFigures';

export type PreviewMode = 'bill' | 'kot';

/** The totals are those of billAmounts, so the ticket and the receipt show an order alike. */
export interface TicketFigures extends BillAmounts {
  billNumber: string;
  tableLabel: string;
  hasNewItems: boolean;
  statusText: string;
  rows: BillRow[];
  discountLabel: string;
}

export function ticketFigures(order: Order, mode: PreviewMode, gstRate: number, rounding: RoundingMode = 'NONE'): TicketFigures {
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
  const linesSubtotal = lines.reduce((sum, line) => sum + readMoney(line.price) * readQuantity(line.quantity), 0);
  let statusText: string;
  if (mode === 'kot') statusText = hasNewItems ? 'KITCHEN COPY' : 'KITCHEN COPY (REPRINT)';
  else statusText = order.isFinalBill ? 'PAID / FINAL' : 'DRAFT / INVOICE';
  return {
    billNumber: readTicketBillNumber(order),
    tableLabel: readTicketTableLabel(order),
    hasNewItems,
    statusText,
    rows,
    ...billAmounts(order, gstRate, linesSubtotal, rounding),
    discountLabel: order.couponCode || 'Promo',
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
