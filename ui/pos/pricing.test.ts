import { describe, expect, it } from 'vitest';
import { rupees } from '../core/money';
import { readGstRate } from '../core/readers';
import { roundOffText } from '../core/money';
import { priceCart } from './pricing';

describe('cart pricing', () => {
  it.each([
    // lines, coupon %, restaurant, shown subtotal, discount, GST, total
    [[{ price: 100, quantity: 2 }], 10, { gstPercentage: 5 }, '₹200.00', '₹20.00', '₹9.00', '₹189.00'],
    [[{ price: 100, quantity: 2 }], 0, { gstPercentage: 0 }, '₹200.00', '₹0.00', '₹0.00', '₹200.00'],
    [[{ price: 100, quantity: 2 }], 0, {}, '₹200.00', '₹0.00', '₹10.00', '₹210.00'],
    [[{ price: '49.50', quantity: 3 }, { price: 12, quantity: 1 }], 0, { gstPercentage: '18' }, '₹160.50', '₹0.00', '₹28.89', '₹189.39'],
    [[], 10, { gstPercentage: 5 }, '₹0.00', '₹0.00', '₹0.00', '₹0.00'],
  ])('%j at %s %% off, %j', (lines, percent, restaurant, subtotal, discount, tax, total) => {
    const f = priceCart(lines, percent, readGstRate({ id: 'r', ...restaurant }));
    expect([rupees(f.subtotal), rupees(f.discount), rupees(f.tax), rupees(f.total)]).toEqual([subtotal, discount, tax, total]);
  });

  it('keeps full precision until display', () => {
    const f = priceCart([{ price: 33.33, quantity: 3 }], 0, 5);
    expect(f.subtotal).toBeCloseTo(99.99, 10);
    expect(f.tax).toBeCloseTo(4.9995, 10);
    expect(rupees(f.total)).toBe('₹104.99');
  });

  it('bills a restaurant that is not loaded at 5 %', () => {
    expect(priceCart([{ price: 100, quantity: 1 }], 0, readGstRate(null)).tax).toBe(5);
  });
});

describe('cart pricing by rounding mode', () => {
  const lines = [
    { price: 120, quantity: 2 },
    { price: '85.50', quantity: 1 },
  ];

  it('NONE is the unrounded arithmetic, GST split in halves, no round-off', () => {
    const none = priceCart(lines, 10, 5, 'NONE');
    const before = priceCart(lines, 10, 5);
    expect(none).toEqual(before);
    expect(none.taxable).toBeCloseTo(292.95, 10);
    expect(none.tax).toBeCloseTo(14.6475, 10);
    expect([none.cgst, none.sgst, none.roundOff]).toEqual([none.tax / 2, none.tax / 2, 0]);
    expect(none.total).toBeCloseTo(307.5975, 10);
  });

  it.each([
    // mode, subtotal, discount, cgst, sgst, tax, roundOff, total
    ['PAISA', 325.5, 32.55, 7.32, 7.32, 14.64, 0, 307.59],
    ['RUPEE', 325.5, 32.55, 7.32, 7.32, 14.64, 0.41, 308],
  ] as const)('%s prices in exact paise', (mode, subtotal, discount, cgst, sgst, tax, roundOff, total) => {
    const f = priceCart(lines, 10, 5, mode);
    expect([f.subtotal, f.discount, f.cgst, f.sgst, f.tax, f.roundOff, f.total, f.mode]).toEqual([
      subtotal,
      discount,
      cgst,
      sgst,
      tax,
      roundOff,
      total,
      mode,
    ]);
  });

  it.each([
    // coupon %, mode: discount, tax, total
    [150, 'NONE', [100, 0, 0]],
    [150, 'PAISA', [100, 0, 0]],
    [-10, 'NONE', [0, 5, 105]],
    [-10, 'RUPEE', [0, 5, 105]],
  ] as const)('a coupon of %s percent in %s neither raises the bill nor takes it below zero', (percent, mode, figures) => {
    const f = priceCart([{ price: 100, quantity: 1 }], percent, 5, mode);
    expect([f.discount, f.tax, f.total]).toEqual(figures);
  });

  it('RUPEE rounds down as well as up', () => {
    const f = priceCart([{ price: 100.49, quantity: 1 }], 0, 0, 'RUPEE');
    expect([f.roundOff, f.total]).toEqual([-0.49, 100]);
    expect([roundOffText(f.roundOff), roundOffText(0.41)]).toEqual(['- ₹0.49', '₹0.41']);
  });
});
