// The edges of the money readings that the bill table does not reach (found by the mutation probe).
import { describe, expect, it } from 'vitest';
import { paiseToRupees, rupees, toPaise } from './money';

describe('money readings at their edges', () => {
  it.each<[string, number | string, bigint]>([
    ['text after the number', '12abc', 0n],
    ['text before the number', 'abc12', 0n],
    ['a space inside', '1 2', 0n],
    ['an exponent without a sign', '1.5e2', 15000n],
    ['an exponent with a sign', '1.5e+2', 15000n],
    ['a negative exponent', '125e-2', 125n],
    ['a number JavaScript writes with an exponent', 1e21, 100000000000000000000000n],
    ['not a number', Number.NaN, 0n],
  ])('reads %s: %s is %s paise', (_, price, paise) => {
    expect(toPaise(price)).toBe(paise);
  });

  it('turns paise back into rupees', () => {
    expect([paiseToRupees(12345n), paiseToRupees(-22n), paiseToRupees(0n)]).toEqual([123.45, -0.22, 0]);
  });

  it('signs an amount that shows as a paisa below zero, and no smaller one', () => {
    expect(rupees(-0.005)).toBe('-₹0.01');
    expect(rupees(-0.004)).toBe('₹0.00');
  });
});
