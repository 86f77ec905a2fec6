import { describe, expect, it } from 'vitest';
import { paymentMethodOf } from '../../core/readers';
import type { Order } from '../../core/types';
import {
  analyticsNetAmount,
  analyticsOrderLabel,
  analyticsTableText,
  dashboardAmount,
  dashboardOrderLabel,
  itemsBreakdown,
} from './orderDisplay';

describe('order label', () => {
  it.each([
    [{ id: 'abcdef1234', billNumber: 0 }, '#0', '#0'],
    [{ id: 'abcdef1234', billNumber: 'B-12' }, '#B-12', '#B-12'],
    [{ id: 'abcdef1234', billNumber: null, bill_number: 12 }, '#ABCDEF', '#12'],
    [{ id: 'abcdef1234' }, '#ABCDEF', '#ABCDEF12'],
  ] as [Order, string, string][])('%j → dashboard %s, analytics %s', (order, dashboard, analytics) => {
    expect(dashboardOrderLabel(order)).toBe(dashboard);
    expect(analyticsOrderLabel(order)).toBe(analytics);
  });
});

describe('items breakdown', () => {
  it('counts 2, 1 and 3 as 6 items, shows two lines and one more', () => {
    const order: Order = {
      id: 'o',
      items: [
        { id: '1', price: 1, quantity: 2, menuItem: { name: 'Dal' } },
        { id: '2', price: 1, quantity: 1, menuItemName: 'Roti' },
        { id: '3', price: 1, quantity: 3, name: 'Lassi' },
      ],
    };
    expect(itemsBreakdown(order)).toEqual({ text: '6 items: 2x Dal, 1x Roti +1 more', title: '2x Dal, 1x Roti +1 more' });
  });

  it('counts unreadable or zero quantities as 1 and names nameless lines "Item"', () => {
    const order: Order = {
      id: 'o',
      items: [
        { id: '1', price: 1, quantity: 'abc' },
        { id: '2', price: 1, quantity: 0, name: 'Tea' },
      ],
    };
    expect(itemsBreakdown(order).text).toBe('2 items: abcx Item, 0x Tea');
  });
});

describe('payment of an order', () => {
  it.each([
    [{ id: 'a', status: 'PENDING' }, 'OPEN'],
    [{ id: 'a', status: 'PENDING', paymentMethod: 'UPI' }, 'UPI'],
    [{ id: 'a', status: 'COMPLETED', payment_method: 'CARD' }, 'CARD'],
    [{ id: 'a', status: 'COMPLETED' }, 'CASH'],
    [{ id: 'a', status: 'CANCELLED' }, ''],
  ] as [Order, string][])('%j pays by %j', (order, method) => {
    expect(paymentMethodOf(order)).toBe(method);
  });
});

describe('amounts and tables', () => {
  it('takes the first present amount spelling', () => {
    expect(analyticsNetAmount({ id: 'a', final_amount: '84.5', totalAmount: 80 })).toBe(84.5);
    expect(analyticsNetAmount({ id: 'a', total_amount: 80 })).toBe(80);
    expect(analyticsNetAmount({ id: 'a' })).toBe(0);
    // The dashboard shows what was billed: the net, not the pre-tax subtotal.
    expect(dashboardAmount({ id: 'a', totalAmount: 100, finalAmount: 105 })).toBe(105);
    expect(dashboardAmount({ id: 'a', totalAmount: 100, final_amount: '105.5' })).toBe(105.5);
    expect(dashboardAmount({ id: 'a', totalAmount: 100 })).toBe(100);
  });

  it('labels the table from tableNumber, then table.number', () => {
    expect(analyticsTableText({ id: 'a', tableNumber: 5, table: { number: 6 } })).toBe('Table 5');
    expect(analyticsTableText({ id: 'a', table: { number: 6 } })).toBe('Table 6');
    expect(analyticsTableText({ id: 'a' })).toBe('N/A');
  });
});
