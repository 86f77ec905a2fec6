// Checks the create-coupon dialog's inputs before anything is sent or queued.

export const CODE_REQUIRED = 'Coupon code is required.';
export const DISCOUNT_OUT_OF_RANGE = 'Discount must be a number between 1 and 100.';

export type CouponInput = { ok: true; code: string; discountPercentage: number } | { ok: false; error: string };

/** The code trimmed and in capitals; the discount read as a decimal number above 0 and at most 100. */
export function readCouponInput(codeText: string, discountText: string): CouponInput {
  const code = codeText.trim().toUpperCase();
  if (code === '') return { ok: false, error: CODE_REQUIRED };
  const discount = parseFloat(discountText);
  if (Number.isNaN(discount) || discount <= 0 || discount > 100) return { ok: false, error: DISCOUNT_OUT_OF_RANGE };
  return { ok: true, code, discountPercentage: discount };
}

/** Coupons whose code contains the search text, compared in lower case. */
export function searchCoupons<T extends { code: string }>(coupons: T[], searchText: string): T[] {
  const needle = searchText.toLowerCase();
  return coupons.filter((c) => String(c.code ?? '').toLowerCase().includes(needle));
}
