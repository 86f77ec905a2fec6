import { describe, expect, it } from 'vitest';
import type { Order, OrderItem } from '../core/types';
import { receiptFigures, receiptPrintOrder } from './receiptFigures';

const money = (n: number) => n.toFixed(2);

/** A line as an order kept by an older terminal can hold it: price or quantity missing. */
const keptLine = (fields: Pick<OrderItem, 'id'> & Partial<OrderItem>): OrderItem => fields as OrderItem;

describe('receipt preview figures', () => {
  it('computes an order without amounts from its lines', () => {
    const f = receiptFigures(
      { id: 'o', items: [{ id: 'a', name: 'Thali', price: '100', quantity: 2 }, { id: 'b', name: 'Lassi', price: 50, quantity: 1 }] },
      5,
    );
    expect([f.subtotal, f.tax / 2, f.tax / 2, f.net].map(money)).toEqual(['250.00', '6.25', '6.25', '262.50']);
    expect(f.halfRate).toBe('2.5');
  });

  it('takes stored amounts first, camel case before snake case', () => {
    const f = receiptFigures(
      { id: 'o', totalAmount: '200', total_amount: 1, discount_amount: 20, tax_amount: '9', final_amount: 189, items: [] },
      5,
    );
    expect([f.subtotal, f.discount, f.taxable, f.tax, f.net]).toEqual([200, 20, 180, 9, 189]);
  });

  it('never taxes below zero', () => {
    const f = receiptFigures({ id: 'o', totalAmount: 10, discountAmount: 50 }, 5);
    expect([f.taxable, f.tax, f.net]).toEqual([0, 0, 0]);
  });

  it.each([
    // stored subtotal and discount, mode: discount, taxable, tax, each half, net as the paper bill prints them
    [10, 50, 'NONE', [10, 0, 0, 0, 0]],
    [10, 50, 'PAISA', [10, 0, 0, 0, 0]],
    [10, 50, 'RUPEE', [10, 0, 0, 0, 0]],
    [100, -10, 'NONE', [0, 100, 5, 2.5, 105]],
    [100, -10, 'PAISA', [0, 100, 5, 2.5, 105]],
  ] as const)('subtotal %s with discount %s in %s: the discount is held between 0 and the subtotal', (subtotal, discount, mode, figures) => {
    const f = receiptFigures({ id: 'o', totalAmount: subtotal, discountAmount: discount }, 5, new Date(), mode);
    expect([f.discount, f.taxable, f.tax, f.cgst, f.net]).toEqual(figures);
  });

  it.each<[Partial<Order>, string, string]>([
    [{ billNumber: null, bill_number: 12 }, '12', 'N/A'],
    [{ tableName: '3', tableNumber: '9' }, 'ABCDEF12', '3'],
    [{ tableNumber: 9 }, 'ABCDEF12', '9'],
    [{ table: { number: 'Patio' } }, 'ABCDEF12', 'Patio'],
  ])('bill number and table of %j', (fields, bill, table) => {
    const f = receiptFigures({ id: 'abcdef123456', ...fields }, 5);
    expect([f.billNumber, f.tableLabel]).toEqual([bill, table]);
  });

  it.each([
    ['COMPLETED', 'PAID / COMPLETED'],
    ['PENDING', 'PENDING'],
  ])('status %s reads %s', (status, text) => {
    expect(receiptFigures({ id: 'o', status }, 5).statusText).toBe(text);
  });

  it('reads the lines with their defaults', () => {
    const f = receiptFigures({ id: 'o', items: [keptLine({ id: 'a', menuItemName: 'Soup' }), { id: 'b', price: 5, quantity: '3' }] }, 5);
    expect(f.rows).toEqual([
      { name: 'SOUP', quantity: 1, price: 0, amount: 0 },
      { name: 'ITEM', quantity: 3, price: 5, amount: 15 },
    ]);
  });

  it('dates the order by createdAt, created_at, time, else now', () => {
    const now = new Date('2026-01-01T00:00:00Z');
    expect(receiptFigures({ id: 'o', created_at: '2026-02-02T10:00:00Z', time: '2026-03-03T10:00:00Z' }, 5, now).moment.toISOString()).toBe(
      '2026-02-02T10:00:00.000Z',
    );
    expect(receiptFigures({ id: 'o', time: '2026-03-03T10:00:00Z' }, 5, now).moment.toISOString()).toBe('2026-03-03T10:00:00.000Z');
    expect(receiptFigures({ id: 'o' }, 5, now).moment).toBe(now);
    expect(receiptFigures({ id: 'o', paymentMethod: 'UPI' }, 5, now).paymentMethod).toBe('UPI');
    expect(receiptFigures({ id: 'o', payment_method: 'CARD' }, 5, now).paymentMethod).toBe('CARD');
  });

  it('prints the order with its table label and parsed lines', () => {
    const order = receiptPrintOrder({ id: 'o', billNumber: 7, tableNumber: 4, items: [{ id: 'a', price: '12.5', quantity: '2' }, keptLine({ id: 'b' })] });
    expect(order.tableName).toBe('4');
    expect(order.billNumber).toBe(7);
    expect(order.items).toEqual([
      { id: 'a', price: 12.5, quantity: 2 },
      { id: 'b', price: 0, quantity: 1 },
    ]);
  });
});
