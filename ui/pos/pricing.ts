// Cart pricing: subtotal, coupon discount, GST on the discounted amount, total.
// "NONE" rounds nothing here (screens round only for display); "PAISA" and "RUPEE" price in exact paise.
import { billPaise, paiseToRupees, settleUnrounded, type RoundingMode } from '../core/money';

export interface PricedLine {
  price: number | string;
  quantity: number | string;
}

export interface CartFigures {
  subtotal: number;
  discount: number;
  taxable: number;
  gstRate: number;
  cgst: number;
  sgst: number;
  tax: number;
  /** Rounded total minus the exact one ("RUPEE" only; else 0). */
  roundOff: number;
  total: number;
  mode: RoundingMode;
}

function asNumber(value: number | string): number {
  const n = typeof value === 'number' ? value : parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

/** Prices a cart at the given coupon percent and GST rate (both in percent) in the restaurant's rounding mode. */
export function priceCart(
  lines: readonly PricedLine[],
  discountPercent: number,
  gstRate: number,
  mode: RoundingMode = 'NONE',
): CartFigures {
  if (mode !== 'NONE') {
    const bill = billPaise(
      lines.map((line) => ({ price: asNumber(line.price), quantity: asNumber(line.quantity) })),
      discountPercent,
      gstRate,
      mode,
    );
    return {
      subtotal: paiseToRupees(bill.subtotal),
      discount: paiseToRupees(bill.discount),
      taxable: paiseToRupees(bill.taxable),
      gstRate,
      cgst: paiseToRupees(bill.cgst),
      sgst: paiseToRupees(bill.sgst),
      tax: paiseToRupees(bill.tax),
      roundOff: paiseToRupees(bill.roundOff),
      total: paiseToRupees(bill.net),
      mode,
    };
  }
  const subtotal = lines.reduce((sum, line) => sum + asNumber(line.price) * asNumber(line.quantity), 0);
  const { discount, taxable, tax, net } = settleUnrounded(subtotal, (discountPercent / 100) * subtotal, gstRate);
  return { subtotal, discount, taxable, gstRate, cgst: tax / 2, sgst: tax / 2, tax, roundOff: 0, total: net, mode };
}
