// Cart pricing: subtotal, coupon discount, GST on the discounted amount, total.
// Nothing is rounded here; screens round only for display.

export interface PricedLine {
  price: number | string;
  quantity: number | string;
}

export interface CartFigures {
  subtotal: number;
  discount: number;
  taxable: number;
  gstRate: number;
  tax: number;
  total: number;
}

function asNumber(value: number | string): number {
  const n = typeof value === 'number' ? value : parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

/** Prices a cart at the given coupon percent and GST rate (both in percent). */
export function priceCart(lines: readonly PricedLine[], discountPercent: number, gstRate: number): CartFigures {
  const subtotal = lines.reduce((sum, line) => sum + asNumber(line.price) * asNumber(line.quantity), 0);
  const discount = (discountPercent / 100) * subtotal;
  const taxable = subtotal - discount;
  const tax = (gstRate / 100) * taxable;
  return { subtotal, discount, taxable, gstRate, tax, total: taxable + tax };
}

/** "₹" followed by the amount with two decimals. */
export function rupees(amount: number): string {
  return `₹${amount.toFixed(2)}`;
}
