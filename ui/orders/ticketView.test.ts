import { describe, expect, it } from 'vitest';
import { readGstRate } from '../core/readers';
import type { Order, Restaurant, Table } from '../core/types';
import { markAllPrinted } from '../core/orders/kitchenBookkeeping';
import { FLOOR_TICKET, POS_TICKET, ticketView, type PreviewMode } from './ticketView';

const ticketFigures = (order: Order, mode: PreviewMode, rate: number) => ticketView(order, mode, POS_TICKET, rate);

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

describe('POS ticket preview', () => {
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
    expect(f.rows).toMatchObject([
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

const floorOrder = (over: Partial<Order> = {}): Order => ({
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

/** The floor's ticket: KOT mode or bill mode, the selected table, the restaurant's GST rate. */
const floorTicket = (order: Order, kotMode: boolean, table: Table | null, restaurant: Partial<Restaurant> | null) =>
  ticketView(order, kotMode ? 'kot' : 'bill', FLOOR_TICKET, readGstRate(restaurant), table);

const rows = (view: ReturnType<typeof floorTicket>) => view.rows.map((l) => [l.name, l.quantity]);

describe('floor ticket', () => {
  it('in KOT mode shows only the unprinted quantities while some are new', () => {
    const view = floorTicket(floorOrder(), true, { id: 't', number: 'T-5' }, null);
    expect(rows(view)).toEqual([
      ['PANEER TIKKA', 2],
      ['UNKNOWN ITEM', 1],
    ]);
    expect(view.statusText).toBe('KITCHEN COPY');
    expect(view.billLabel).toBe('KOT NO');
    expect(view.tableLabel).toBe('T-5');
  });

  it('in KOT mode with everything printed shows every line in full as a reprint', () => {
    const printed = floorOrder({
      items: [
        { id: 'l1', name: 'Tea', price: 10, quantity: 3, kotPrintedQuantity: 3 },
        { id: 'l2', name: 'Bun', price: 5, quantity: 2, kotPrintedQuantity: 2 },
      ],
    });
    const view = floorTicket(printed, true, null, null);
    expect(rows(view)).toEqual([
      ['TEA', 3],
      ['BUN', 2],
    ]);
    expect(view.statusText).toBe('KITCHEN COPY (REPRINT)');
  });

  it('in bill mode shows every line in full with prices and the totals', () => {
    const view = floorTicket(floorOrder(), false, null, { id: 'r', gstPercentage: 18 });
    expect(view.rows.map((l) => [l.name, l.quantity, l.price, l.amount])).toEqual([
      ['PANEER TIKKA', 3, 250, 750],
      ['NAAN', 2, 40, 80],
      ['UNKNOWN ITEM', 1, 10, 10],
    ]);
    expect(view).toMatchObject({ subtotal: 840, discount: 84, discountLabel: 'SAVE10', halfRate: '9', cgst: 18.9, sgst: 18.9, net: 793.8 });
    expect(view.statusText).toBe('DRAFT');
    expect(view.billLabel).toBe('BILL NO');
  });

  it.each<[string, number | string | undefined, string, object?]>([
    ['rate absent', undefined, '2.5'],
    ['rate under its snake_case name', undefined, '9', { gst_percentage: 18 }],
    ['rate as text', '12', '6'],
  ])('GST half label: %s', (_name, rate, half, extra = {}) => {
    const restaurant = { id: 'r', gstPercentage: rate, ...extra };
    expect(floorTicket(floorOrder(), false, null, restaurant).halfRate).toBe(half);
  });

  it('reads snake_case amounts, keeps a zero discount at 0 and says Promo without a code', () => {
    const snake = floorOrder({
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
    const view = floorTicket(snake, false, null, null);
    expect(view).toMatchObject({ subtotal: 100, discount: 0, cgst: 2.5, sgst: 2.5, net: 105 });
    expect(view.statusText).toBe('PAID / FINAL');
    expect(floorTicket(floorOrder({ couponCode: null }), false, null, null).discountLabel).toBe('Promo');
  });

  it('ignores stored tax halves and round-off: each half is half the tax', () => {
    const view = floorTicket(floorOrder({ cgstAmount: 1, sgstAmount: 2, roundOffAmount: 0.2 }), false, null, null);
    expect([view.cgst, view.sgst, view.roundOff]).toEqual([18.9, 18.9, 0]);
  });

  it.each([
    ['billNumber', { billNumber: 'OFF-1234' }, 'OFF-1234'],
    ['bill_number when billNumber is null', { billNumber: null, bill_number: 12 }, '12'],
    ['the id in capitals otherwise', { billNumber: undefined }, 'ABCDEF12'],
  ])('bill number from %s', (_name, over, shown) => {
    expect(floorTicket(floorOrder(over as Partial<Order>), false, null, null).billNumber).toBe(shown);
  });

  it('takes the table label from the order when no table is selected', () => {
    expect(floorTicket(floorOrder({ table: { number: 7 } }), false, null, null).tableLabel).toBe('7');
    expect(floorTicket(floorOrder(), false, null, null).tableLabel).toBe('N/A');
  });

  it.each<[string, Partial<Order>, string]>([
    ['past midnight', { createdAt: '2026-03-01T00:05:09' }, '00:05:09'],
    ['in the afternoon', { created_at: '2026-03-01T15:04:05' }, '15:04:05'],
  ])('dates the ticket by the order: %s', (_name, over, time) => {
    const view = floorTicket(floorOrder(over), false, null, null);
    expect([view.date, view.time]).toEqual([new Date(2026, 2, 1).toLocaleDateString(), time]);
  });
});
