import { describe, expect, it } from 'vitest';
import { readCouponInput, searchCoupons } from './couponInput';

describe('coupon input', () => {
  it.each([
    ['  save20 ', '20', { ok: true, code: 'SAVE20', discountPercentage: 20 }],
    ['full', '100', { ok: true, code: 'FULL', discountPercentage: 100 }],
    ['half', '12.5', { ok: true, code: 'HALF', discountPercentage: 12.5 }],
    ['   ', '20', { ok: false, error: 'Coupon code is required.' }],
    ['zero', '0', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['over', '101', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['neg', '-5', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['blank', '', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
  ])('%j with %j', (code, discount, expected) => {
    expect(readCouponInput(code, discount)).toEqual(expected);
  });

  it('searches codes case-insensitively anywhere in the code', () => {
    const coupons = [{ code: 'FESTIVE30' }, { code: 'SAVE20' }, { code: 'WELCOME' }];
    expect(searchCoupons(coupons, 'tiv').map((c) => c.code)).toEqual(['FESTIVE30']);
    expect(searchCoupons(coupons, 'E')).toHaveLength(3);
    expect(searchCoupons(coupons, '')).toHaveLength(3);
  });
});
