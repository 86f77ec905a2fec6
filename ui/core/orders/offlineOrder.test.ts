import { describe, expect, it } from 'vitest';
import type { Table } from '../types';
import { buildOfflineOrder, placeRequest, provisionalBillNumber } from './offlineOrder';

const cart = [
  { id: 'paneer', name: 'Paneer', price: 100, quantity: 2 },
  { id: 'naan', name: 'Naan', price: 30, quantity: 5 },
];

function build(table: Table, random = 0.5) {
  let n = 0;
  return buildOfflineOrder({
    table,
    restaurantId: 'r1',
    cart,
    couponCode: 'SAVE10',
    figures: { subtotal: 350, discount: 35, tax: 15.75, total: 330.75 },
    previousLines: [{ id: 'old', menuItemId: 'paneer', price: 100, quantity: 3, kotPrintedQuantity: 3 }],
    now: new Date('2026-03-01T10:00:00.000Z'),
    newId: () => `uuid-${++n}`,
    random: () => random,
  });
}

describe('offline order', () => {
  it('fills every field from the table, the cart and the figures', () => {
    const order = build({ id: 't7', number: '7', status: 'EMPTY' });
    expect(order).toEqual({
      id: 'uuid-1',
      restaurantId: 'r1',
      tableId: 't7',
      tableName: '7',
      status: 'PENDING',
      items: [
        { id: 'uuid-2', menuItemId: 'paneer', name: 'Paneer', price: 100, quantity: 2, kotPrintedQuantity: 2, menu_item: { name: 'Paneer' } },
        { id: 'uuid-3', menuItemId: 'naan', name: 'Naan', price: 30, quantity: 5, kotPrintedQuantity: 0, menu_item: { name: 'Naan' } },
      ],
      couponCode: 'SAVE10',
      totalAmount: 350,
      discountAmount: 35,
      taxAmount: 15.75,
      finalAmount: 330.75,
      billNumber: 'OFF-5500',
      isDraft: true,
      createdAt: '2026-03-01T10:00:00.000Z',
      updatedAt: '2026-03-01T10:00:00.000Z',
    });
  });

  it("keeps the table's current order id", () => {
    expect(build({ id: 't7', number: 7, status: 'OCCUPIED', currentOrderId: 'o-1' }).id).toBe('o-1');
    expect(build({ id: 't7', number: 7, status: 'OCCUPIED', current_order_id: 'o-2' }).id).toBe('o-2');
  });

  it.each([
    [0, 'OFF-1000'],
    [0.99999999, 'OFF-9999'],
  ])('draws bill numbers from 1000 to 9999 (%s → %s)', (random, expected) => {
    expect(provisionalBillNumber(() => random)).toBe(expected);
  });

  it('sends the whole line list with numeric prices', () => {
    expect(placeRequest('r1', 't7', [{ id: 'm', name: 'M', price: '12.5' as unknown as number, quantity: 2 }], null)).toEqual({
      restaurantId: 'r1',
      tableId: 't7',
      items: [{ menuItemId: 'm', quantity: 2, price: 12.5, name: 'M' }],
      couponCode: null,
    });
  });
});
