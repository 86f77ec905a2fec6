import { describe, expect, it } from 'vitest';
import { EMPTY_ITEM_FORM, itemFormProblem } from './ItemFormDialog';
import { itemIdText } from './MenuItemsTable';

describe('add-item rules', () => {
  const good = { ...EMPTY_ITEM_FORM, name: 'Dal', price: 120, categoryId: 'c1' };
  it.each([
    ['a good item', good, null],
    ['a blank name', { ...good, name: '  ' }, 'Item name must not be empty'],
    ['a zero price', { ...good, price: 0 }, 'Price must be a positive amount'],
    ['a negative price', { ...good, price: -5 }, 'Price must be a positive amount'],
    ['no category', { ...good, categoryId: '' }, 'Category must be chosen'],
  ])('%s: %j', (_, form, problem) => {
    expect(itemFormProblem(form)).toBe(problem);
  });
});

describe('menu item id', () => {
  it('tells apart items made in the same millisecond (their ids share the leading time part)', () => {
    const ids = ['019b3a1c-7d2e-7a00-8f11-0c1d2e3f4a5b', '019b3a1c-7d2e-7b22-9e33-6c7d8e9fa0b1'];
    expect(ids.map(itemIdText)).toEqual(['…2e3f4a5b', '…8e9fa0b1']);
  });
});
