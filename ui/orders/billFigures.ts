// The figures every drawn bill shares, whichever order it is drawn from, and the one reader of an order's
// totals that both previews use, so that the POS ticket and the receipt never show one order two ways.
import { paiseToRupees, settleBill, settleUnrounded, toPaise, type RoundingMode } from '../core/money';
import { readMoney } from '../core/readers';
import type { Order } from '../core/types';

/** One bill line: the name in capitals, quantity, unit price and their product. */
export interface BillRow {
  name: string;
  quantity: number;
  price: number;
  amount: number;
}

/** The totals block of a bill. */
export interface BillAmounts {
  subtotal: number;
  discount: number;
  /** Subtotal minus discount, never below 0. */
  taxable: number;
  tax: number;
  cgst: number;
  sgst: number;
  /** The rounded net minus the exact one. */
  roundOff: number;
  net: number;
  /** Half of the GST rate as shown beside CGST and SGST, with one decimal as the printed bill has it: "2.5", "6.0". */
  halfRate: string;
}

type AmountField = keyof Order;

/** A stored amount: the first spelling that holds a value (absent, null and empty hold none), float-parsed. */
function stored(order: Order, ...fields: AmountField[]): number | null {
  for (const field of fields) {
    const value = order[field];
    if (value !== undefined && value !== null && value !== '') return readMoney(value);
  }
  return null;
}

/**
 * The totals of `order`: stored figures first, the camel-case field before the snake-case one; what is not
 * stored is worked out from `linesSubtotal` (the sum of the drawn lines) and the rate, in paise for a "PAISA" or
 * "RUPEE" restaurant.
 */
export function billAmounts(order: Order, gstRate: number, linesSubtotal: number, mode: RoundingMode = 'NONE'): BillAmounts {
  const subtotal = stored(order, 'totalAmount', 'total_amount') ?? linesSubtotal;
  const unrounded = settleUnrounded(subtotal, stored(order, 'discountAmount', 'discount_amount') ?? 0, gstRate);
  const { discount, taxable } = unrounded;
  const storedTax = stored(order, 'taxAmount', 'tax_amount');
  const settled = mode === 'NONE' ? null : settleBill(toPaise(subtotal), toPaise(discount), gstRate, mode);
  const worked = storedTax === null ? settled : null;
  const tax = storedTax ?? (settled ? paiseToRupees(settled.tax) : unrounded.tax);
  const net = stored(order, 'finalAmount', 'final_amount') ?? (settled ? paiseToRupees(settled.net) : taxable + tax);
  const half = worked ? paiseToRupees(worked.cgst) : tax / 2;
  return {
    subtotal,
    discount,
    taxable,
    tax,
    cgst: stored(order, 'cgstAmount') ?? half,
    sgst: stored(order, 'sgstAmount') ?? half,
    roundOff: stored(order, 'roundOffAmount') ?? (worked ? paiseToRupees(worked.roundOff) : 0),
    net,
    halfRate: (gstRate / 2).toFixed(1),
  };
}
