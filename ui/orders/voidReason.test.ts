// What a change takes off that the kitchen already has: the count that asks for a reason, and the lines of
// the cancellation ticket.
import { describe, expect, it } from 'vitest';
import { dishesTakenOff, linesTakenOff } from '../core/orders/orderLines';
import type { OrderItem } from '../core/types';

const line = (id: string, menuItemId: string, quantity: number, kotPrintedQuantity: number): OrderItem =>
  ({ id, menuItemId, name: menuItemId, price: 100, quantity, kotPrintedQuantity }) as OrderItem;

const order = { items: [line('a', 'dal', 3, 2), line('b', 'naan', 4, 4), line('c', 'dal', 2, 1), line('d', 'tea', 1, 0)] };

describe('dishes taken off', () => {
  it.each<[string, { menuItemId: string; quantity: number }[], number, [string, number][]]>([
    ['nothing lowered', [{ menuItemId: 'dal', quantity: 5 }, { menuItemId: 'naan', quantity: 4 }], 0, []],
    ['only unsent dishes dropped', [{ menuItemId: 'dal', quantity: 3 }, { menuItemId: 'naan', quantity: 4 }], 0, []],
    ['dal below what the kitchen has, over two lines', [{ menuItemId: 'dal', quantity: 1 }, { menuItemId: 'naan', quantity: 4 }], 2, [['a', 1], ['c', 1]]],
    ['a whole printed dish dropped', [{ menuItemId: 'dal', quantity: 3 }], 4, [['b', 4]]],
    ['the whole order', [], 7, [['a', 2], ['b', 4], ['c', 1]]],
  ])('%s', (_name, lines, count, taken) => {
    expect(dishesTakenOff(order, lines)).toBe(count);
    const off = linesTakenOff(order, lines);
    expect(off.map((l) => [l.id, l.quantity])).toEqual(taken);
    expect(off.every((l) => l.kotPrintedQuantity === 0)).toBe(true);
  });
});
