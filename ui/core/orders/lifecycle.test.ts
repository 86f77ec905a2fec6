import { describe, expect, it } from 'vitest';
import type { Order } from '../types';
import { collectedFor } from './lifecycle';

describe('what a payment collects', () => {
  // The service rounds an order's net to the paisa half away from zero on its decimal digits; a payment
  // of that bill must name the same paise, or a bill nobody changed is refused as moved.
  it.each([
    ['a net with a half paisa', { finalAmount: 1044.225, revision: 4 }, { amount: 1044.23, revision: 4 }],
    ['a net as text', { finalAmount: '215.78' }, { amount: 215.78 }],
    ['a whole net', { finalAmount: 126 }, { amount: 126 }],
    ['a net just below a half paisa', { finalAmount: 0.284999 }, { amount: 0.28 }],
    ['no net', { revision: 2 }, { revision: 2 }],
  ] as [string, Partial<Order>, ReturnType<typeof collectedFor>][])('%s', (_, shown, expected) => {
    expect(collectedFor({ id: 'o1', ...shown } as Order)).toEqual(expected);
  });
});
