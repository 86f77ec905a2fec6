// Arguments of the host's two print commands, built from what the screen has loaded.
import type { PrintJob } from '../core/bridge';
import type { Order, Restaurant, User } from '../core/types';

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

/** Receipt preview: GSTIN from `gstNumber`, else `gst_number`. */
export function receiptPrintJob({ printerName, order, restaurant, gstRate, user }: PrintJobInput): PrintJob {
  return {
    ...posPrintJob({ printerName, order, restaurant, gstRate, user }),
    gstNumber: given(restaurant?.gstNumber) ?? given(restaurant?.gst_number),
  };
}
