import { describe, expect, it } from 'vitest';
import type { Order } from '../core/types';
import { markAllPrinted } from '../core/orders/kitchenBookkeeping';
import { ticketFigures } from './ticketFigures';

const order: Order = {
  id: 'abcdef123456',
  billNumber: 42,
  tableName: '5',
  couponCode: 'SAVE10',
  items: [
    { id: 'l1', menuItemId: 'm1', menuItem: { name: 'Paneer Tikka' }, price: '100', quantity: 3, kotPrintedQuantity: 1 },
    { id: 'l2', menuItemId: 'm2', menuItem: { name: 'Naan' }, price: 30, quantity: 2, kotPrintedQuantity: 2 },
  ],
  totalAmount: 360,
  discountAmount: 36,
  taxAmount: 16.2,
  finalAmount: 340.2,
};

describe('POS ticket preview figures', () => {
  it('a kitchen copy carries only the new quantities', () => {
    const f = ticketFigures(order, 'kot', 5);
    expect(f.statusText).toBe('KITCHEN COPY');
    expect(f.rows.map((r) => [r.name, r.quantity])).toEqual([['PANEER TIKKA', 2]]);
  });

  it('once everything is printed it is a full reprint', () => {
    const f = ticketFigures(markAllPrinted(order), 'kot', 5);
    expect(f.statusText).toBe('KITCHEN COPY (REPRINT)');
    expect(f.rows.map((r) => [r.name, r.quantity])).toEqual([
      ['PANEER TIKKA', 3],
      ['NAAN', 2],
    ]);
  });

  it('a bill shows every line in full with prices and totals', () => {
    const f = ticketFigures(order, 'bill', 5);
    expect(f.statusText).toBe('DRAFT / INVOICE');
    expect(f.rows).toEqual([
      { name: 'PANEER TIKKA', quantity: 3, price: 100, amount: 300 },
      { name: 'NAAN', quantity: 2, price: 30, amount: 60 },
    ]);
    expect([f.subtotal, f.discount, f.discountLabel, f.tax, f.net]).toEqual([360, 36, 'SAVE10', 16.2, 340.2]);
    expect(ticketFigures({ ...order, isFinalBill: true }, 'bill', 5).statusText).toBe('PAID / FINAL');
  });

  it.each<[Partial<Order>, string, string]>([
    [{ billNumber: 'OFF-1234', tableName: 7 }, 'OFF-1234', '7'],
    [{ billNumber: 0, table: { number: 'A1' } }, 'ABCDEF12', 'A1'],
    [{ billNumber: '' }, 'ABCDEF12', 'N/A'],
  ])('bill number and table of %j', (fields, bill, table) => {
    const f = ticketFigures({ id: 'abcdef123456', ...fields }, 'bill', 5);
    expect([f.billNumber, f.tableLabel]).toEqual([bill, table]);
  });

  it('names lines with the fallbacks and leaves out lines with nothing to print', () => {
    const f = ticketFigures(
      {
        id: 'x',
        items: [
          { id: 'a', menu_item: { name: 'Chai' }, price: 10, quantity: 1 },
          { id: 'b', price: 10, quantity: 1 },
          { id: 'c', name: 'Zero', price: 10, quantity: 0 },
        ],
      },
      'bill',
      5,
    );
    expect(f.rows.map((r) => r.name)).toEqual(['CHAI', 'UNKNOWN ITEM']);
  });
});
