import { describe, expect, it } from 'vitest';
import { csvCell, csvText } from './csv';

describe('CSV cells', () => {
  it.each([
    ['plain text', 'Masala Chai', '"Masala Chai"'],
    ['double quotes doubled', 'Dosa "XL"', '"Dosa ""XL"""'],
    ['a formula', '=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`],
    ['a plus', '+91 98765 43210', `"'+91 98765 43210"`],
    ['a minus that is no number', '-2+3', `"'-2+3"`],
    ['an at sign', '@SUM(A1)', `"'@SUM(A1)"`],
    ['a tab', '\tx', `"'\tx"`],
    ['a negative number text', '-20.00', '"-20.00"'],
    ['a number', -0.4, '"-0.4"'],
    ['nothing', null, '""'],
  ])('%s', (_what, value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });

  it('joins cells and rows', () => {
    expect(csvText([['a', '=b'], [1, '']])).toBe(`"a","'=b"\n"1",""`);
  });
});
