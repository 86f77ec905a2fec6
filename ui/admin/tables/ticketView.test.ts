import { describe, expect, it } from 'vitest';
import type { Order } from '../../core/types';
import { buildTicketView } from './ticketView';

const order = (over: Partial<Order> = {}): Order => ({
  id: 'abcdef123456',
  status: 'PENDING',
  items: [
    { id: 'l1', menuItem: { name: 'Paneer Tikka' }, price: '250', quantity: 3, kotPrintedQuantity: 1 },
    { id: 'l2', menu_item: { name: 'Naan' }, price: 40, quantity: '2', kotPrintedQuantity: 2 },
    { id: 'l3', price: 10, quantity: 1 },
  ],
  totalAmount: 840,
  discountAmount: 84,
  couponCode: 'SAVE10',
  taxAmount: 37.8,
  finalAmount: 793.8,
  billNumber: 42,
  ...over,
});

const rows = (view: ReturnType<typeof buildTicketView>) => view.lines.map((l) => [l.name, l.quantity]);

describe('floor ticket', () => {
  it('in KOT mode shows only the unprinted quantities while some are new', () => {
    const view = buildTicketView(order(), true, { id: 't', number: 'T-5' }, null);
    expect(rows(view)).toEqual([
      ['PANEER TIKKA', 2],
      ['UNKNOWN ITEM', 1],
    ]);
    expect(view.statusText).toBe('KITCHEN COPY');
    expect(view.billLabel).toBe('KOT NO');
    expect(view.totals).toBeNull();
    expect(view.tableLabel).toBe('T-5');
  });

  it('in KOT mode with everything printed shows every line in full as a reprint', () => {
    const printed = order({
      items: [
        { id: 'l1', name: 'Tea', price: 10, quantity: 3, kotPrintedQuantity: 3 },
        { id: 'l2', name: 'Bun', price: 5, quantity: 2, kotPrintedQuantity: 2 },
      ],
    });
    const view = buildTicketView(printed, true, null, null);
    expect(rows(view)).toEqual([
      ['TEA', 3],
      ['BUN', 2],
    ]);
    expect(view.statusText).toBe('KITCHEN COPY (REPRINT)');
  });

  it('in bill mode shows every line in full with prices and the totals', () => {
    const view = buildTicketView(order(), false, null, { id: 'r', gstPercentage: 18 });
    expect(view.lines.map((l) => [l.name, l.quantity, l.price, l.total])).toEqual([
      ['PANEER TIKKA', 3, '250.00', '₹750.00'],
      ['NAAN', 2, '40.00', '₹80.00'],
      ['UNKNOWN ITEM', 1, '10.00', '₹10.00'],
    ]);
    expect(view.totals).toEqual({
      subtotal: '₹840.00',
      discount: { label: 'Discount (SAVE10)', amount: '- ₹84.00' },
      gstHalfLabel: '9',
      gstHalfAmount: '₹18.90',
      net: '₹793.80',
    });
    expect(view.statusText).toBe('DRAFT');
    expect(view.billLabel).toBe('BILL NO');
  });

  it.each<[string, number | string | undefined, string, object?]>([
    ['rate absent', undefined, '2.5'],
    ['rate under its snake_case name', undefined, '9', { gst_percentage: 18 }],
    ['rate as text', '12', '6'],
  ])('GST half label: %s', (_name, rate, half, extra = {}) => {
    const restaurant = { id: 'r', gstPercentage: rate, ...extra };
    expect(buildTicketView(order(), false, null, restaurant).totals?.gstHalfLabel).toBe(half);
  });

  it('reads snake_case amounts, hides a zero discount and says Promo without a code', () => {
    const snake = order({
      totalAmount: undefined,
      total_amount: '100',
      discountAmount: undefined,
      discount_amount: 0,
      taxAmount: undefined,
      tax_amount: '5',
      finalAmount: undefined,
      final_amount: 105,
      status: 'COMPLETED',
    });
    const view = buildTicketView(snake, false, null, null);
    expect(view.totals).toMatchObject({ subtotal: '₹100.00', discount: null, gstHalfAmount: '₹2.50', net: '₹105.00' });
    expect(view.statusText).toBe('PAID / FINAL');
    const promo = buildTicketView(order({ couponCode: null }), false, null, null);
    expect(promo.totals?.discount?.label).toBe('Discount (Promo)');
  });

  it.each([
    ['billNumber', { billNumber: 'OFF-1234' }, 'OFF-1234'],
    ['bill_number when billNumber is null', { billNumber: null, bill_number: 12 }, '12'],
    ['the id in capitals otherwise', { billNumber: undefined }, 'ABCDEF12'],
  ])('bill number from %s', (_name, over, shown) => {
    expect(buildTicketView(order(over as Partial<Order>), false, null, null).billNumber).toBe(shown);
  });

  it('takes the table label from the order when no table is selected', () => {
    expect(buildTicketView(order({ table: { number: 7 } }), false, null, null).tableLabel).toBe('7');
    expect(buildTicketView(order(), false, null, null).tableLabel).toBe('N/A');
  });
});
