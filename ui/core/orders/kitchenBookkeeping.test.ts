import { describe, expect, it } from 'vitest';
import type { OrderItem } from '../types';
import { carriedKotPrinted, markAllPrinted, owedToKitchen } from './kitchenBookkeeping';

const printed: OrderItem[] = [{ id: 'line-1', menuItemId: 'paneer', price: 100, quantity: 3, kotPrintedQuantity: 3 }];

describe('kitchen counts carried into an offline update', () => {
  it.each([
    ['lowering a printed line 3 → 2', 2, 2],
    ['raising it to 5', 5, 3],
    ['keeping 3', 3, 3],
  ])('%s keeps %s… printed %s', (_case, quantity, expected) => {
    expect(carriedKotPrinted({ id: 'paneer', name: 'Paneer', quantity }, printed)).toBe(expected);
  });

  it('owes the kitchen only the raised part', () => {
    const kotPrintedQuantity = carriedKotPrinted({ id: 'paneer', quantity: 5 }, printed);
    expect(owedToKitchen({ quantity: 5, kotPrintedQuantity })).toBe(2);
  });

  it.each<[string, OrderItem]>([
    ['menuItemId', { id: 'x', menuItemId: 'dal', price: 1, quantity: 4, kotPrintedQuantity: 2 }],
    ['line id', { id: 'dal', price: 1, quantity: 4, kotPrintedQuantity: 2 }],
    ['nested menu item id', { id: 'x', menuItem: { id: 'dal' } as OrderItem['menuItem'], price: 1, quantity: 4, kotPrintedQuantity: 2 }],
    ['name', { id: 'x', menuItemId: 'other', name: 'Dal', price: 1, quantity: 4, kotPrintedQuantity: 2 }],
  ])('matches the previous line by %s', (_how, line) => {
    expect(carriedKotPrinted({ id: 'dal', name: 'Dal', quantity: 4 }, [line])).toBe(2);
  });

  it('starts a new line at 0, and the first match wins', () => {
    expect(carriedKotPrinted({ id: 'naan', name: 'Naan', quantity: 2 }, printed)).toBe(0);
    expect(carriedKotPrinted({ id: 'naan', quantity: 2 }, undefined)).toBe(0);
    const lines: OrderItem[] = [
      { id: 'a', name: 'Naan', price: 1, quantity: 2, kotPrintedQuantity: 1 },
      { id: 'b', menuItemId: 'naan', price: 1, quantity: 2, kotPrintedQuantity: 2 },
    ];
    expect(carriedKotPrinted({ id: 'naan', name: 'Naan', quantity: 2 }, lines)).toBe(1);
  });

  it('does not match two nameless lines by their missing names', () => {
    const nameless: OrderItem[] = [{ id: 'x', menuItemId: 'y', price: 1, quantity: 2, kotPrintedQuantity: 2 }];
    expect(carriedKotPrinted({ id: 'z', quantity: 2 }, nameless)).toBe(0);
  });

  it('marks every line printed in full', () => {
    const order = markAllPrinted({ id: 'o', items: [{ id: 'l', price: 1, quantity: '4', kotPrintedQuantity: 1 }] });
    expect(order.items?.[0].kotPrintedQuantity).toBe(4);
  });
});
