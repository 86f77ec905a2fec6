// What an on-screen ticket shows for an order, as a kitchen copy or a bill: the one view model under the
// POS screen's preview and the floor screen's ticket. The two tickets read a few fields of the order their
// own way (which amount spelling wins, where the table label and the bill number come from, what a bill
// not yet paid is called); those readings are the two rule sets below, everything else is shared.
import {
  readBillNumber,
  readDiscountAmount,
  readFinalAmount,
  readLineName,
  readMoney,
  readQuantity,
  readTaxAmount,
  readTicketBillNumber,
  readTicketTableLabel,
  readTotalAmount,
} from '../core/readers';
import type { RoundingMode } from '../core/money';
import type { Order, OrderItem, Table } from '../core/types';
import { billAmounts, type BillAmounts, type BillRow } from './billFigures';

export type PreviewMode = 'bill' | 'kot';

/** One line of the ticket; `key` tells the drawn rows apart. */
export interface TicketRow extends BillRow {
  key: string;
}

/** `roundOff` is the stored rupee round-off, 0 when none; `halfRate` is a plain number: "2.5", "6", "9". */
export interface TicketView extends BillAmounts {
  billLabel: 'KOT NO' | 'BILL NO';
  billNumber: string;
  tableLabel: string;
  /** Some line still has quantity the kitchen has not been sent. */
  hasNewItems: boolean;
  statusText: string;
  rows: TicketRow[];
  /** The coupon code, else "Promo". */
  discountLabel: string;
  date: string;
  time: string;
}

type TicketAmounts = Pick<BillAmounts, 'subtotal' | 'discount' | 'tax' | 'cgst' | 'sgst' | 'roundOff' | 'net'> &
  Partial<Pick<BillAmounts, 'halfRate' | 'taxable'>>;

/** What a reading may use besides the order to work out its amounts. */
export interface AmountFacts {
  gstRate: number;
  /** Σ price × quantity of every line. */
  linesSubtotal: number;
  rounding: RoundingMode;
}

/** How one screen's ticket reads an order. */
export interface TicketReading {
  billNumber: (order: Order) => string;
  tableLabel: (order: Order, table: Table | null | undefined) => string;
  amounts: (order: Order, facts: AmountFacts) => TicketAmounts;
  /** A bill is "PAID / FINAL" when this holds, else it carries `draftText`. */
  settled: (order: Order) => boolean;
  draftText: string;
  /** The moment the ticket's date and time show. */
  moment: (order: Order) => Date;
}

const present = (value: unknown) => value !== undefined && value !== null;

/** The POS preview: the amounts as the receipt preview reads them, the table comes with the order, drawn now. */
export const POS_TICKET: TicketReading = {
  billNumber: readTicketBillNumber,
  tableLabel: (order) => readTicketTableLabel(order),
  amounts: (order, facts) => billAmounts(order, facts.gstRate, facts.linesSubtotal, facts.rounding),
  settled: (order) => Boolean(order.isFinalBill),
  draftText: 'DRAFT / INVOICE',
  moment: () => new Date(),
};

/** The floor's ticket: the first present spelling wins, the selected table names it, dated by the order. */
export const FLOOR_TICKET: TicketReading = {
  billNumber: (order) => readBillNumber(order),
  tableLabel: (order, table) => {
    if (present(table?.number) && table?.number !== '') return String(table?.number);
    if (present(order.table?.number)) return String(order.table?.number);
    return 'N/A';
  },
  amounts: (order) => {
    const tax = readTaxAmount(order);
    return {
      subtotal: readTotalAmount(order),
      discount: readDiscountAmount(order),
      tax,
      cgst: tax / 2,
      sgst: tax / 2,
      roundOff: 0,
      net: readFinalAmount(order),
    };
  },
  settled: (order) => order.status === 'COMPLETED',
  draftText: 'DRAFT',
  moment: (order) => {
    const text = order.createdAt ?? order.created_at;
    const when = text ? new Date(text) : new Date();
    return Number.isNaN(when.getTime()) ? new Date() : when;
  },
};

/** The amounts with the taxable amount, worked out when the reading gives none. */
function withTaxable(amounts: TicketAmounts): TicketAmounts & { taxable: number } {
  return { ...amounts, taxable: amounts.taxable ?? Math.max(0, amounts.subtotal - amounts.discount) };
}

/** The quantity of a line the kitchen has not been sent yet. */
export function unprintedQuantity(line: OrderItem): number {
  return readQuantity(line.quantity) - readQuantity(line.kotPrintedQuantity);
}

/**
 * The ticket of `order` in `mode` at GST rate `gstRate`. A kitchen copy carries only the new quantities
 * while there are any, else every line again as a reprint; a bill carries every line in full.
 */
export function ticketView(
  order: Order,
  mode: PreviewMode,
  reading: TicketReading,
  gstRate: number,
  table?: Table | null,
  rounding: RoundingMode = 'NONE',
): TicketView {
  const lines = order.items ?? [];
  const hasNewItems = lines.some((line) => unprintedQuantity(line) > 0);
  const onlyNew = mode === 'kot' && hasNewItems;
  const rows: TicketRow[] = [];
  lines.forEach((line, index) => {
    const quantity = onlyNew ? unprintedQuantity(line) : readQuantity(line.quantity);
    if (quantity <= 0) return;
    const price = readMoney(line.price);
    rows.push({
      key: String(line.id ?? index),
      name: readLineName(line as Record<string, unknown>, 'Unknown Item').toUpperCase(),
      quantity,
      price,
      amount: price * quantity,
    });
  });
  const linesSubtotal = lines.reduce((sum, line) => sum + readMoney(line.price) * readQuantity(line.quantity), 0);
  let statusText: string;
  if (mode === 'kot') statusText = hasNewItems ? 'KITCHEN COPY' : 'KITCHEN COPY (REPRINT)';
  else statusText = reading.settled(order) ? 'PAID / FINAL' : reading.draftText;
  const moment = reading.moment(order);
  return {
    billLabel: mode === 'kot' ? 'KOT NO' : 'BILL NO',
    billNumber: reading.billNumber(order),
    tableLabel: reading.tableLabel(order, table),
    hasNewItems,
    statusText,
    rows,
    discountLabel: order.couponCode || 'Promo',
    halfRate: String(gstRate / 2),
    ...withTaxable(reading.amounts(order, { gstRate, linesSubtotal, rounding })),
    date: localDate(moment),
    time: localTime(moment),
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
