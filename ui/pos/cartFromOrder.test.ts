import { describe, expect, it } from 'vitest';
import type { Order } from '../core/types';
import { cartFromServiceOrder, cartFromStoredOrder, couponFromOrder, NO_COUPON } from './cartFromOrder';

describe('coupon of a loaded order', () => {
  it.each<[string, Partial<Order>, { appliedCode: string; percent: number }]>([
    ['20 of 200', { couponCode: 'SAVE10', discountAmount: 20, totalAmount: 200 }, { appliedCode: 'SAVE10', percent: 10 }],
    ['decimal strings', { couponCode: 'X', discountAmount: '25.5', totalAmount: '102' }, { appliedCode: 'X', percent: 25 }],
    ['a zero subtotal', { couponCode: 'SAVE10', discountAmount: 20, totalAmount: 0 }, { appliedCode: 'SAVE10', percent: 0 }],
    ['snake case amounts', { couponCode: 'S', discount_amount: 5, total_amount: 50 }, { appliedCode: 'S', percent: 10 }],
    ['no amounts', { couponCode: 'S' }, { appliedCode: 'S', percent: 0 }],
  ])('%s', (_case, fields, expected) => {
    const coupon = couponFromOrder({ id: 'o', ...fields });
    expect(coupon).toEqual({ input: expected.appliedCode, ...expected });
  });

  it('resets without a code', () => {
    expect(couponFromOrder({ id: 'o', couponCode: null, discountAmount: 20, totalAmount: 200 })).toEqual(NO_COUPON);
  });
});

describe('cart rebuilt from an order', () => {
  it('reads the service form with its nested menu item', () => {
    const order: Order = {
      id: 'o',
      items: [
        { id: 'l1', menuItemId: 'm1', menuItem: { name: 'Dosa', category: { name: 'South' }, image: '🥞' }, price: '80.50', quantity: '2' },
        { id: 'l2', menuItemId: 'm2', menuItemName: 'Tea', price: 20, quantity: 1 },
      ],
    };
    expect(cartFromServiceOrder(order)).toEqual([
      { id: 'm1', name: 'Dosa', price: 80.5, quantity: 2, category: 'South', image: '🥞' },
      { id: 'm2', name: 'Tea', price: 20, quantity: 1, category: '', image: '🍽️' },
    ]);
  });

  it('reads the form this terminal stores offline', () => {
    const order: Order = {
      id: 'o',
      items: [
        { id: 'l1', menuItemId: 'm1', name: 'Dosa', menu_item: { name: 'Dosa' }, price: 80, quantity: 2, kotPrintedQuantity: 1 },
        { id: 'm9', name: 'Lassi', price: '45', quantity: '3', category: 'Drinks', image: '🥛' },
      ],
    };
    expect(cartFromStoredOrder(order)).toEqual([
      { id: 'm1', name: 'Dosa', price: 80, quantity: 2, category: '', image: '🍽️' },
      { id: 'm9', name: 'Lassi', price: 45, quantity: 3, category: 'Drinks', image: '🥛' },
    ]);
  });
});
