// Offline changes made from the menu screen, on the cached categories and items and the sync queue.
import { newId } from '../../core/ids';
import {
  applyEnqueueRule,
  enqueueCreateCategory,
  enqueueCreateMenuItem,
  enqueueDeleteCategory,
  enqueueDeleteMenuItem,
  enqueueUpdateMenuItem,
  notifyOfflineChange,
  readCacheList,
  readQueue,
  writeCache,
  writeQueue,
} from '../../core/offline';
import type { Category, MenuItem, MenuItemFields } from '../../core/types';
import type { ImportRow } from './csv/importRows';

/** The nested category of an item: the chosen Category record, or {name "Unknown"} when none matches. */
function categoryOf(categories: Category[], categoryId: string): MenuItem['category'] {
  return categories.find((category) => category.id === categoryId) ?? { name: 'Unknown' };
}

/** Whether an item belongs to a category, by `categoryId` or by its nested category's `id`. */
export function itemInCategory(item: MenuItem, categoryId: string): boolean {
  return item.categoryId === categoryId || item.category?.id === categoryId;
}

/** Saves the item form offline: edits the cached item or puts a new one first; queues with the merge rules. */
export function saveItemOffline(
  form: MenuItemFields,
  editingId: string | null,
  restaurantId: string,
  now: Date = new Date(),
): void {
  const categories = readCacheList<Category>('categories', restaurantId);
  const items = readCacheList<MenuItem>('menu_items', restaurantId);
  const fields: MenuItemFields = {
    name: form.name,
    price: Number(form.price) || 0,
    categoryId: form.categoryId,
    image: form.image,
    ...(form.isAvailable === undefined ? {} : { isAvailable: form.isAvailable }),
  };
  const category = categoryOf(categories, fields.categoryId);
  if (editingId) {
    writeCache(
      'menu_items',
      restaurantId,
      items.map((item) => (item.id === editingId ? { ...item, ...fields, category } : item)),
    );
    enqueueUpdateMenuItem({ id: editingId, ...fields });
    return;
  }
  const id = newId();
  const stamp = now.toISOString();
  const item: MenuItem = { id, ...fields, category, restaurantId, createdAt: stamp, updatedAt: stamp };
  writeCache('menu_items', restaurantId, [item, ...items]);
  enqueueCreateMenuItem({ id, ...fields, restaurantId });
}

export function createCategoryOffline(name: string, restaurantId: string, now: Date = new Date()): void {
  const id = newId();
  const stamp = now.toISOString();
  const categories = readCacheList<Category>('categories', restaurantId);
  writeCache('categories', restaurantId, [...categories, { id, name, restaurantId, createdAt: stamp, updatedAt: stamp }]);
  enqueueCreateCategory({ id, name, restaurantId });
}

export function deleteItemOffline(itemId: string, restaurantId: string): void {
  const items = readCacheList<MenuItem>('menu_items', restaurantId);
  writeCache('menu_items', restaurantId, items.filter((item) => item.id !== itemId));
  enqueueDeleteMenuItem({ id: itemId });
}

/** Removes the category and its cached items; queued creates of those items stay queued. */
export function deleteCategoryOffline(categoryId: string, restaurantId: string): void {
  const categories = readCacheList<Category>('categories', restaurantId);
  const items = readCacheList<MenuItem>('menu_items', restaurantId);
  writeCache('categories', restaurantId, categories.filter((category) => category.id !== categoryId));
  writeCache('menu_items', restaurantId, items.filter((item) => !itemInCategory(item, categoryId)));
  enqueueDeleteCategory({ id: categoryId });
}

/**
 * Imports valid rows offline: categories are matched by name (trimmed, any case) or created, items are
 * created in row order ahead of the cached ones. Descriptions are not kept. Answers the number of items.
 */
export function importRowsOffline(rows: ImportRow[], restaurantId: string, now: Date = new Date()): number {
  const stamp = now.toISOString();
  const cachedCategories = readCacheList<Category>('categories', restaurantId);
  const cachedItems = readCacheList<MenuItem>('menu_items', restaurantId);
  const byName = new Map<string, Category>();
  for (const category of cachedCategories) {
    const key = String(category.name ?? '').trim().toLowerCase();
    if (!byName.has(key)) byName.set(key, category);
  }

  let queue = readQueue();
  const newCategories: Category[] = [];
  const newItems: MenuItem[] = [];
  for (const row of rows) {
    const categoryName = row.category || 'General';
    const key = categoryName.trim().toLowerCase();
    let category = byName.get(key);
    if (!category) {
      category = { id: newId(), name: categoryName, restaurantId, createdAt: stamp, updatedAt: stamp };
      byName.set(key, category);
      newCategories.push(category);
      queue = applyEnqueueRule(queue, 'CREATE_CATEGORY', { id: category.id, name: categoryName, restaurantId });
    }
    const fields = {
      id: newId(),
      name: row.name,
      price: row.price,
      categoryId: category.id,
      image: row.image,
      isAvailable: row.isAvailable,
    };
    newItems.push({
      ...fields,
      category: { id: category.id, name: category.name },
      restaurantId,
      createdAt: stamp,
      updatedAt: stamp,
    });
    queue = applyEnqueueRule(queue, 'CREATE_MENU_ITEM', { ...fields, restaurantId });
  }

  writeCache('categories', restaurantId, [...cachedCategories, ...newCategories]);
  writeCache('menu_items', restaurantId, [...newItems, ...cachedItems]);
  writeQueue(queue);
  notifyOfflineChange();
  return newItems.length;
}
