import { describe, expect, it } from 'vitest';
import table from '../../common/testdata/money_cases.json';
import { amountText, billPaise, divideRounded, readRoundingMode, rupees, toPaise } from './money';

type Expected = Record<'subtotal' | 'discount' | 'taxable' | 'cgst' | 'sgst' | 'tax' | 'roundOff' | 'net', number>;

const asBigInts = (figures: Expected) =>
  Object.fromEntries(Object.entries(figures).map(([key, value]) => [key, BigInt(value)]));

describe('shared bill table', () => {
  it('has cases', () => expect(table.cases.length).toBeGreaterThan(0));

  describe.each(table.cases)('$name', (c) => {
    it.each([
      ['PAISA', c.paisa],
      ['RUPEE', c.rupee],
    ] as const)('%s', (mode, expected) => {
      expect(billPaise(c.lines, c.discountPercent, c.gstRate, mode)).toEqual(asBigInts(expected));
    });
  });
});

describe('prices to paise', () => {
  it.each([
    [85.5, 8550n],
    [0.01, 1n],
    [120, 12000n],
    [0.1 + 0.2, 30n], // 0.30000000000000004 reads as 30 paise
    [1.005, 101n], // shortest text "1.005" is a tie: away from zero
    [-1.005, -101n],
    [1e21, 100000000000000000000000n],
    [1e-7, 0n],
    ['49.50', 4950n],
    [' 12 ', 1200n],
    ['abc', 0n],
    [Number.NaN, 0n],
  ])('%s → %s', (price, paise) => {
    expect(toPaise(price)).toBe(paise);
  });

  it('rounds ties away from zero on both sides', () => {
    expect([divideRounded(5n, 10n), divideRounded(-5n, 10n), divideRounded(4n, 10n), divideRounded(-15n, 10n)]).toEqual([
      1n,
      -1n,
      0n,
      -2n,
    ]);
  });

  it('stays exact past 2^53', () => {
    const bill = billPaise([{ price: 9007199254740.99, quantity: 1000 }], 12.5, 18, 'PAISA');
    expect(bill.subtotal).toBe(900719925474099000n);
    expect(bill.discount).toBe(112589990684262375n);
    expect(bill.cgst).toBe(70931694131085296n);
    expect(bill.net).toBe(788129934789836625n + 2n * 70931694131085296n);
  });

  it('reads unknown rounding modes as NONE', () => {
    expect([readRoundingMode('RUPEE'), readRoundingMode('PAISA'), readRoundingMode('rupee'), readRoundingMode(undefined)]).toEqual([
      'RUPEE',
      'PAISA',
      'NONE',
      'NONE',
    ]);
  });
});

describe('money texts', () => {
  it.each([
    [1234.5, '1234.50', '₹1,234.50'],
    [0, '0.00', '₹0.00'],
    [-12, '-12.00', '-₹12.00'],
    [7861.875, '7861.88', '₹7,861.88'],
    [7685.69, '7685.69', '₹7,685.69'],
    [325.5 * 1.05, '341.78', '₹341.78'],
    [341.775, '341.77', '₹341.77'],
    [1234567.5, '1234567.50', '₹12,34,567.50'],
    [123456789.5, '123456789.50', '₹12,34,56,789.50'],
    [100, '100.00', '₹100.00'],
    [0.005, '0.01', '₹0.01'],
    [1.005, '1.00', '₹1.00'],
    [-0.52, '-0.52', '-₹0.52'],
    [-0.001, '0.00', '₹0.00'],
    [Number.NaN, '0.00', '₹0.00'],
  ])('%d reads %s in files and %s on screen', (amount, plain, shown) => {
    expect(amountText(amount)).toBe(plain);
    expect(rupees(amount)).toBe(shown);
  });

  it('reads a figure the service sent as text, and nothing else, as an amount', () => {
    expect([rupees('44273.567'), rupees(undefined), rupees(null), rupees({})]).toEqual(['₹44,273.57', '₹0.00', '₹0.00', '₹0.00']);
  });
});
