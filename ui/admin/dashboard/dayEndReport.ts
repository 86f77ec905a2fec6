// The day-end report as the dialog, the print page and the CSV export show it.
import type { DayEndReport } from '../../core/types';
import { csvText } from '../../core/csv';
import { amountText } from '../../core/money';

const two = (n: number) => String(n).padStart(2, '0');

/** "2026-12-16": the local calendar date of a moment. */
export function localIsoDate(moment: Date): string {
  return `${moment.getFullYear()}-${two(moment.getMonth() + 1)}-${two(moment.getDate())}`;
}

const number = (value: unknown) => Number(value) || 0;

/** "#12 – #40", one bill "#12", none "—". */
export function billRangeText(report: DayEndReport): string {
  const { firstBillNumber: first, lastBillNumber: last } = report;
  if (first === null || first === undefined) return '—';
  return last === null || last === undefined || last === first ? `#${first}` : `#${first} – #${last}`;
}

export interface DayEndAmountRow {
  label: string;
  amount: number;
  /** The total line, drawn strong. */
  total?: boolean;
}

/** The money lines in bill order; "Round Off" only when the day had any. */
export function dayEndAmountRows(report: DayEndReport): DayEndAmountRow[] {
  const rows: DayEndAmountRow[] = [
    { label: 'Gross Sales', amount: number(report.grossAmount) },
    { label: 'Discount', amount: number(report.discountAmount) },
    { label: 'Taxable Amount', amount: number(report.taxableAmount) },
    { label: 'CGST', amount: number(report.cgstAmount) },
    { label: 'SGST', amount: number(report.sgstAmount) },
    { label: 'Total Tax', amount: number(report.taxAmount) },
  ];
  if (number(report.roundOffAmount) !== 0) rows.push({ label: 'Round Off', amount: number(report.roundOffAmount) });
  rows.push({ label: 'Net Sales', amount: number(report.netAmount), total: true });
  return rows;
}

const money = (amount: unknown) => amountText(number(amount));

/** The export: a block of figures, then the payment methods, then the categories; blank rows between. */
export function dayEndCsv(report: DayEndReport): string {
  const rows: unknown[][] = [
    ['Day-End Report', report.date],
    ['Generated At', report.generatedAt],
    ['First Bill', report.firstBillNumber ?? ''],
    ['Last Bill', report.lastBillNumber ?? ''],
    ['Completed Orders', number(report.completedOrders)],
    ['Open Orders', number(report.openOrders)],
    ['Gross Sales', money(report.grossAmount)],
    ['Discount', money(report.discountAmount)],
    ['Taxable Amount', money(report.taxableAmount)],
    ['CGST', money(report.cgstAmount)],
    ['SGST', money(report.sgstAmount)],
    ['Total Tax', money(report.taxAmount)],
    ['Round Off', money(report.roundOffAmount)],
    ['Net Sales', money(report.netAmount)],
    [],
    ['Payment Method', 'Orders', 'Amount'],
    ...(report.byPaymentMethod ?? []).map((row) => [row.method, number(row.count), money(row.amount)]),
    [],
    ['Category', 'Quantity', 'Amount'],
    ...(report.byCategory ?? []).map((row) => [row.category, number(row.quantity), money(row.amount)]),
  ];
  return csvText(rows);
}

/** "day_end_report_2026-12-16.csv" */
export const dayEndCsvFileName = (date: string) => `day_end_report_${date}.csv`;
