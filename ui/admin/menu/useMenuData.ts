// Loads categories and items under the cache rule; items are always fetched for the whole restaurant.
import { useCallback, useEffect, useState } from 'react';
import { menuApi } from '../../core/api';
import { loadWithCache } from '../../core/offline';
import type { Category, MenuItem } from '../../core/types';
import { itemsOfCategory } from './menuView';

export function useMenuData(restaurantId: string, selectedCategory: string, userId?: string) {
  const [categories, setCategories] = useState<Category[]>([]);
  const [items, setItems] = useState<MenuItem[]>([]);
  const [loading, setLoading] = useState(true);

  const reload = useCallback(async () => {
    if (!restaurantId) {
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      const failureLog = 'Failed to fetch menu data, attempting fallback...';
      const categories = await loadWithCache('categories', restaurantId, () => menuApi.getCategories(restaurantId), undefined, {
        failureLog,
      });
      setCategories(Array.isArray(categories.data) ? categories.data : []);
      const items = await loadWithCache('menu_items', restaurantId, () => menuApi.getItems(restaurantId), undefined, {
        failureLog,
      });
      setItems(itemsOfCategory(Array.isArray(items.data) ? items.data : [], selectedCategory));
    } finally {
      setLoading(false);
    }
  }, [restaurantId, selectedCategory]);

  useEffect(() => {
    void reload();
  }, [reload, userId]);

  return { categories, items, loading, reload };
}
