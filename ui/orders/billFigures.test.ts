import { describe, expect, it } from 'vitest';
import type { RoundingMode } from '../core/money';
import type { Order } from '../core/types';
import { receiptFigures } from './receiptFigures';
import { POS_TICKET, ticketView } from './ticketView';

const lines: Order['items'] = [
  { id: 'a', menuItemId: 'm1', name: 'Thali', price: '100', quantity: 2 },
  { id: 'b', menuItemId: 'm2', name: 'Lassi', price: 50, quantity: 1 },
];

/** The totals both previews draw for one order: [subtotal, discount, tax, cgst, net, round-off]. */
function bothPreviews(order: Order, rate: number, mode: RoundingMode) {
  const totals = (f: { subtotal: number; discount: number; tax: number; cgst: number; net: number; roundOff: number }) =>
    [f.subtotal, f.discount, f.tax, f.cgst, f.net, f.roundOff].map((n) => Number(n.toFixed(2)));
  return {
    ticket: totals(ticketView(order, 'bill', POS_TICKET, rate, null, mode)),
    receipt: totals(receiptFigures(order, rate, new Date(0), mode)),
  };
}

// The orders on which the POS ticket and the receipt used to show different totals.
describe('both previews read an order alike', () => {
  it.each<[string, Partial<Order>, RoundingMode, number[]]>([
    [
      'both spellings stored: the camel-case one',
      { totalAmount: 250, total_amount: 999, taxAmount: '12.5', tax_amount: 99, finalAmount: 262.5, final_amount: 1 },
      'NONE',
      [250, 0, 12.5, 6.25, 262.5, 0],
    ],
    [
      'a stored zero is a figure, not a gap',
      { totalAmount: 0, total_amount: 250, taxAmount: 0, tax_amount: 12.5, finalAmount: 0, final_amount: 262.5 },
      'NONE',
      [0, 0, 0, 0, 0, 0],
    ],
    [
      'an empty text is no figure: the other spelling',
      { totalAmount: '', total_amount: '360', discountAmount: '', discount_amount: 36, taxAmount: '', tax_amount: 16.2, final_amount: '340.2' },
      'NONE',
      [360, 36, 16.2, 8.1, 340.2, 0],
    ],
    ['no amounts stored: worked out from the lines', {}, 'NONE', [250, 0, 12.5, 6.25, 262.5, 0]],
    ['no amounts stored, a rupee restaurant: rounded in paise', { items: [{ id: 'c', menuItemId: 'm3', name: 'Biryani', price: 333, quantity: 1 }] }, 'RUPEE', [333, 0, 16.66, 8.33, 350, 0.34]],
  ])('%s', (_, fields, mode, expected) => {
    const shown = bothPreviews({ id: 'o', items: lines, ...fields }, 5, mode);
    expect(shown.ticket).toEqual(expected);
    expect(shown.receipt).toEqual(expected);
  });

  it.each([
    [5, '2.5'],
    [12, '6.0'],
    [18, '9.0'],
    [28, '14.0'],
    [0, '0.0'],
  ])('labels each tax half of rate %s as %s, as the printed bill does', (rate, half) => {
    expect(ticketView({ id: 'o' }, 'bill', POS_TICKET, rate).halfRate).toBe(half);
    expect(receiptFigures({ id: 'o' }, rate).halfRate).toBe(half);
  });
});
