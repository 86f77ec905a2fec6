import type { MenuItem } from '../../core/types';
import { itemInCategory } from './menuOffline';

export const ALL_CATEGORIES = 'All';

/** The items of the chosen category ("All" keeps every item). */
export function itemsOfCategory(items: MenuItem[], selectedCategory: string): MenuItem[] {
  if (selectedCategory === ALL_CATEGORIES) return items;
  return items.filter((item) => itemInCategory(item, selectedCategory));
}

/** The rows shown: names containing the search text, compared in lower case. */
export function searchItems(items: MenuItem[], searchText: string): MenuItem[] {
  const needle = searchText.toLowerCase();
  return items.filter((item) => String(item.name ?? '').toLowerCase().includes(needle));
}

/** The header box is ticked when rows are shown and the selection holds as many ids as there are rows. */
export function allTicked(visible: MenuItem[], selection: string[]): boolean {
  return visible.length > 0 && selection.length === visible.length;
}

export function toggleId(selection: string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((x) => x !== id) : [...selection, id];
}
