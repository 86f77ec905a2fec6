import { describe, expect, it } from 'vitest';
import type { MenuItem } from '../../core/types';
import { allTicked, itemsOfCategory, searchItems, toggleId } from './menuView';

const items: MenuItem[] = [
  { id: '1', name: 'Paneer Pizza', price: 1, categoryId: 'c1' },
  { id: '2', name: 'Cola', price: 1, category: { id: 'c2', name: 'Drinks' } },
  { id: '3', name: 'Veg Pizza', price: 1, categoryId: 'c2' },
];

describe('menu rows', () => {
  it('keeps a category by categoryId or the nested category id', () => {
    expect(itemsOfCategory(items, 'All').map((i) => i.id)).toEqual(['1', '2', '3']);
    expect(itemsOfCategory(items, 'c2').map((i) => i.id)).toEqual(['2', '3']);
  });

  it('searches names in lower case', () => {
    expect(searchItems(items, 'PIZZA').map((i) => i.id)).toEqual(['1', '3']);
  });

  it('ticks the header box only when the selection counts as many ids as rows', () => {
    expect(allTicked([], [])).toBe(false);
    expect(allTicked(items.slice(0, 2), ['1', '2'])).toBe(true);
    expect(allTicked(items.slice(0, 2), ['1'])).toBe(false);
    expect(toggleId(toggleId([], 'a'), 'a')).toEqual([]);
  });
});
