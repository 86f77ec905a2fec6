// Arguments of the host's two print commands, built from what the screen has loaded.
import type { DayEndReportJob, PrintJob } from '../core/bridge';
import { readRoundingMode } from '../core/money';
import type { DayEndReport, Order, Restaurant, User } from '../core/types';
import { readUpiId } from '../core/upiPayment';

export interface PrintJobInput {
  printerName: string;
  order: Order;
  restaurant: Restaurant | null;
  gstRate: number;
  user: User | null;
}

/** A value as the job carries it: missing and empty values stay out. */
const given = (value: unknown): string | undefined =>
  value === undefined || value === null || value === '' ? undefined : String(value);

/** The restaurant's lines at the top of every printed ticket and report. */
export type RestaurantHeader = Pick<PrintJob, 'restaurantName' | 'restaurantAddress' | 'restaurantPhone' | 'gstNumber'>;

/**
 * The header fields of a print job. The GSTIN is stored under two names; `gstinFirst` is the one read first
 * (POS tickets `gst_number`, the receipt preview and the day-end report `gstNumber`).
 */
export function restaurantHeader(restaurant: Restaurant | null, gstinFirst: 'gst_number' | 'gstNumber'): RestaurantHeader {
  const gstinSecond = gstinFirst === 'gst_number' ? 'gstNumber' : 'gst_number';
  return {
    restaurantName: given(restaurant?.name),
    restaurantAddress: given(restaurant?.address),
    restaurantPhone: given(restaurant?.phone),
    gstNumber: given(restaurant?.[gstinFirst]) ?? given(restaurant?.[gstinSecond]),
  };
}

/** POS tickets: GSTIN from `gst_number`, else `gstNumber`. Missing values stay out of the job. */
export function posPrintJob({ printerName, order, restaurant, gstRate, user }: PrintJobInput): PrintJob {
  return {
    printerName,
    orderJson: JSON.stringify(order),
    ...restaurantHeader(restaurant, 'gst_number'),
    gstPercent: gstRate,
    staffName: given(user?.name),
  };
}

/** What only bills carry: the UPI ID and the rounding mode, each only when the restaurant set one. */
export function billOptions(restaurant: Restaurant | null): Pick<PrintJob, 'upiId' | 'roundingMode'> {
  const options: Pick<PrintJob, 'upiId' | 'roundingMode'> = {};
  const upiId = readUpiId(restaurant);
  if (upiId) options.upiId = upiId;
  const mode = readRoundingMode(restaurant?.roundingMode);
  if (mode !== 'NONE') options.roundingMode = mode;
  return options;
}

/** The POS bill: the ticket's job and the bill options. */
export function posBillPrintJob(input: PrintJobInput): PrintJob {
  return { ...posPrintJob(input), ...billOptions(input.restaurant) };
}

/** The day-end report: the report as the service gave it under the restaurant's header. */
export function dayEndPrintJob(printerName: string, report: DayEndReport, restaurant: Restaurant | null): DayEndReportJob {
  return { printerName, reportJson: JSON.stringify(report), ...restaurantHeader(restaurant, 'gstNumber') };
}

/** Receipt preview: GSTIN from `gstNumber`, else `gst_number`. */
export function receiptPrintJob({ printerName, order, restaurant, gstRate, user }: PrintJobInput): PrintJob {
  return {
    ...posPrintJob({ printerName, order, restaurant, gstRate, user }),
    gstNumber: restaurantHeader(restaurant, 'gstNumber').gstNumber,
    ...billOptions(restaurant),
  };
}
