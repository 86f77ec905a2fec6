import { describe, expect, it } from 'vitest';
import { sortTablesByNumber } from './tableOrder';

describe('table order', () => {
  it.each([
    [['10', '2', '1'], ['1', '2', '10']],
    [[10, '2', 1], [1, '2', 10]],
    [['B2', 'a10', 'A2', 'b1'], ['A2', 'a10', 'b1', 'B2']],
    [['T-12', 'T-3', 'Patio'], ['Patio', 'T-3', 'T-12']],
  ])('%j is listed as %j', (numbers, expected) => {
    const tables = numbers.map((number, i) => ({ id: String(i), number }));
    expect(sortTablesByNumber(tables).map((t) => t.number)).toEqual(expected);
    expect(tables.map((t) => t.number)).toEqual(numbers);
  });
});
