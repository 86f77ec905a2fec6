// Arguments of the host's two print commands, built from what the screen has loaded.
import type { PrintJob } from '../core/bridge';
import { readRoundingMode } from '../core/money';
import type { Order, Restaurant, User } from '../core/types';
import { readUpiId } from '../core/upiPayment';

export interface PrintJobInput {
  printerName: string;
  order: Order;
  restaurant: Restaurant | null;
  gstRate: number;
  user: User | null;
}

const given = (value: unknown): string | undefined =>
  value === undefined || value === null || value === '' ? undefined : String(value);

/** POS tickets: GSTIN from `gst_number`, else `gstNumber`. Missing values stay out of the job. */
export function posPrintJob({ printerName, order, restaurant, gstRate, user }: PrintJobInput): PrintJob {
  return {
    printerName,
    orderJson: JSON.stringify(order),
    restaurantName: given(restaurant?.name),
    restaurantAddress: given(restaurant?.address),
    restaurantPhone: given(restaurant?.phone),
    gstNumber: given(restaurant?.gst_number) ?? given(restaurant?.gstNumber),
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

/** Receipt preview: GSTIN from `gstNumber`, else `gst_number`. */
export function receiptPrintJob({ printerName, order, restaurant, gstRate, user }: PrintJobInput): PrintJob {
  return {
    ...posPrintJob({ printerName, order, restaurant, gstRate, user }),
    gstNumber: given(restaurant?.gstNumber) ?? given(restaurant?.gst_number),
    ...billOptions(restaurant),
  };
}
