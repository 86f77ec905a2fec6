import { beforeEach, describe, expect, it } from 'vitest';
import { readCacheList, readQueue, writeCache } from '../../core/offline';
import type { Category, MenuItem } from '../../core/types';
import { convertRows } from './csv/importRows';
import { guessMapping } from './csv/columnMapping';
import { readImportText } from './csv/importFile';
import { MENU_TEMPLATE_CSV } from './csv/menuTemplate';
import {
  createCategoryOffline,
  deleteCategoryOffline,
  deleteItemOffline,
  importRowsOffline,
  saveItemOffline,
} from './menuOffline';

const RID = 'r1';
/** The queue as [type, payload] pairs, payloads read loosely (name and category only). */
const entries = () => readQueue().map((e): [string, { id: string; name?: string; categoryId?: string }] => [e.type, e.payload]);
const items = () => readCacheList<MenuItem>('menu_items', RID);
const form = { name: 'Dosa', price: 80, categoryId: 'c1', image: '🍕', isAvailable: true };

describe('menu changes offline', () => {
  beforeEach(() => {
    localStorage.clear();
    writeCache<Category[]>('categories', RID, [
      { id: 'c1', name: 'Pizza' },
      { id: 'c2', name: 'Drinks' },
    ]);
    writeCache<MenuItem[]>('menu_items', RID, [{ id: 'srv', name: 'Tea', price: 10, categoryId: 'c2' }]);
  });

  it('editing an item created offline rewrites its create; deleting it then leaves no entry', () => {
    saveItemOffline(form, null, RID);
    const created = items()[0];
    expect(created).toMatchObject({ name: 'Dosa', category: { id: 'c1', name: 'Pizza' }, restaurantId: RID });
    saveItemOffline({ ...form, name: 'Masala Dosa', price: 95, categoryId: 'zz', isAvailable: false }, created.id, RID);
    expect(entries()).toEqual([
      [
        'CREATE_MENU_ITEM',
        { id: created.id, name: 'Masala Dosa', price: 95, categoryId: 'zz', image: '🍕', isAvailable: false, restaurantId: RID },
      ],
    ]);
    expect(items()[0]).toMatchObject({ name: 'Masala Dosa', price: 95, category: { name: 'Unknown' } });
    deleteItemOffline(created.id, RID);
    expect(readQueue()).toEqual([]);
    expect(items().map((i) => i.id)).toEqual(['srv']);
  });

  it('edits of a service item merge into one update, which a delete replaces', () => {
    saveItemOffline({ ...form, name: 'Chai' }, 'srv', RID);
    saveItemOffline({ ...form, name: 'Masala Chai', price: 15 }, 'srv', RID);
    expect(entries()).toEqual([
      ['UPDATE_MENU_ITEM', { id: 'srv', name: 'Masala Chai', price: 15, categoryId: 'c1', image: '🍕', isAvailable: true }],
    ]);
    deleteItemOffline('srv', RID);
    expect(entries()).toEqual([['DELETE_MENU_ITEM', { id: 'srv' }]]);
  });

  it('a category created and deleted offline leaves nothing queued', () => {
    createCategoryOffline('Sweets', RID);
    const sweets = readCacheList<Category>('categories', RID)[2];
    expect(sweets.name).toBe('Sweets');
    deleteCategoryOffline(sweets.id, RID);
    expect(readQueue()).toEqual([]);
    expect(readCacheList<Category>('categories', RID).map((c) => c.id)).toEqual(['c1', 'c2']);
  });

  it('deleting a category drops its cached items but keeps their queued creates', () => {
    saveItemOffline({ ...form, categoryId: 'c2' }, null, RID);
    writeCache('menu_items', RID, [...items(), { id: 'nested', name: 'Soda', price: 5, category: { id: 'c2' } }]);
    deleteCategoryOffline('c2', RID);
    expect(items()).toEqual([]);
    expect(entries().map(([type]) => type)).toEqual(['CREATE_MENU_ITEM', 'DELETE_CATEGORY']);
  });

  it('imports the template offline: five categories and five items, each category queued before its item', () => {
    const table = readImportText(MENU_TEMPLATE_CSV)!;
    const rows = convertRows(table.headers, table.rows, guessMapping(table.headers));
    expect(importRowsOffline(rows, RID)).toBe(5);
    // "Pizza" already exists, so only four categories are new.
    expect(entries().map(([type, p]) => `${type}:${p.name}`)).toEqual([
      'CREATE_MENU_ITEM:Margarita Pizza',
      'CREATE_CATEGORY:Burgers',
      'CREATE_MENU_ITEM:Veg Burger',
      'CREATE_CATEGORY:Snacks',
      'CREATE_MENU_ITEM:French Fries',
      'CREATE_CATEGORY:Beverages',
      'CREATE_MENU_ITEM:Mango Shake',
      'CREATE_CATEGORY:Desserts',
      'CREATE_MENU_ITEM:Chocolate Brownie',
    ]);
    expect(readQueue()[0].payload).toMatchObject({ categoryId: 'c1', price: 399, image: '🍕', isAvailable: true });
    expect(readQueue()[0].payload).not.toHaveProperty('description');
    expect(items().map((i) => i.name)).toEqual([
      'Margarita Pizza',
      'Veg Burger',
      'French Fries',
      'Mango Shake',
      'Chocolate Brownie',
      'Tea',
    ]);
    expect(readCacheList<Category>('categories', RID).map((c) => c.name)).toEqual([
      'Pizza',
      'Drinks',
      'Burgers',
      'Snacks',
      'Beverages',
      'Desserts',
    ]);
  });

  it('offline import of "pizza" rows reuses "Pizza" and "General" serves rows without a category', () => {
    const rows = [
      { name: 'A', price: 1, category: ' pizza ', image: '🍕', description: '', isAvailable: true },
      { name: 'B', price: 2, category: '', image: '🍕', description: '', isAvailable: false },
      { name: 'C', price: 3, category: 'general', image: '🍕', description: '', isAvailable: true },
    ];
    importRowsOffline(rows, RID);
    expect(entries().map(([type, p]) => [type, p.categoryId ?? p.name])).toEqual([
      ['CREATE_MENU_ITEM', 'c1'],
      ['CREATE_CATEGORY', 'General'],
      ['CREATE_MENU_ITEM', readCacheList<Category>('categories', RID)[2].id],
      ['CREATE_MENU_ITEM', readCacheList<Category>('categories', RID)[2].id],
    ]);
  });
});
