// The catalogue's category filter and name search.
import type { MenuItem } from '../core/types';

export const ALL_CATEGORIES = 'All';

/** "All" keeps every item; otherwise the items whose categoryId or nested category id is the chosen one. */
export function filterByCategory(items: readonly MenuItem[], categoryId: string): MenuItem[] {
  if (categoryId === ALL_CATEGORIES) return [...items];
  return items.filter((item) => item.categoryId === categoryId || item.category?.id === categoryId);
}

/** Keeps the items whose name contains the search text, both in lower case. */
export function searchItems(items: readonly MenuItem[], text: string): MenuItem[] {
  const needle = text.toLowerCase();
  if (needle === '') return [...items];
  return items.filter((item) => String(item.name ?? '').toLowerCase().includes(needle));
}
