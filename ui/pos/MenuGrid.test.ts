import { describe, expect, it } from 'vitest';
import { gridWindow } from './MenuGrid';

describe('menu grid window', () => {
  it('draws the rows in view and three more on each side', () => {
    // 4 columns at 720 px; rows of 144 px; 600 px tall viewport scrolled to row 10.
    const w = gridWindow(2000, 720, 600, 1440);
    expect(w.columns).toBe(4);
    expect([w.first, w.last]).toEqual([7 * 4, 18 * 4]);
    expect(w.totalHeight).toBe(500 * 144 - 12);
  });

  it.each([
    [5, 720, 0, 5],
    [2000, 720, 0, 4 * 10],
    [3, 100, 0, 3],
  ])('%s items %s px wide, scrolled to the top, draws %s…%s', (count, width, first, last) => {
    const w = gridWindow(count, width, 900, 0);
    expect([w.first, w.last]).toEqual([first, last]);
  });

  it('keeps the last partial row', () => {
    const w = gridWindow(10, 720, 900, 0);
    expect(w.last).toBe(10);
    expect(w.totalHeight).toBe(3 * 144 - 12);
  });
});
