import { describe, expect, it } from 'vitest';
import { readGstRate } from '../core/readers';
import { priceCart, rupees } from './pricing';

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
