// Loads categories and items under the cache rule; items are always fetched for the whole restaurant.
import { useCallback, useEffect, useState } from 'react';
import { menuApi } from '../../core/api';
import { isOffline } from '../../core/isOnline';
import { readCacheList, writeCache } from '../../core/offline';
import type { Category, MenuItem } from '../../core/types';
import { itemsOfCategory } from './menuView';

export function useMenuData(restaurantId: string, selectedCategory: string, userId?: string) {
  const [categories, setCategories] = useState<Category[]>([]);
  const [items, setItems] = useState<MenuItem[]>([]);
  const [loading, setLoading] = useState(true);

  const showCaches = useCallback(() => {
    setCategories(readCacheList<Category>('categories', restaurantId));
    setItems(itemsOfCategory(readCacheList<MenuItem>('menu_items', restaurantId), selectedCategory));
  }, [restaurantId, selectedCategory]);

  const reload = useCallback(async () => {
    if (!restaurantId) {
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      if (isOffline()) {
        showCaches();
        return;
      }
      try {
        const { data: fetchedCategories } = await menuApi.getCategories(restaurantId);
        setCategories(fetchedCategories);
        writeCache('categories', restaurantId, fetchedCategories);
        const { data: fetchedItems } = await menuApi.getItems(restaurantId);
        writeCache('menu_items', restaurantId, fetchedItems);
        setItems(itemsOfCategory(fetchedItems, selectedCategory));
      } catch (error) {
        console.error('Failed to fetch menu data, attempting fallback...', error);
        showCaches();
      }
    } finally {
      setLoading(false);
    }
  }, [restaurantId, selectedCategory, showCaches]);

  useEffect(() => {
    void reload();
  }, [reload, userId]);

  return { categories, items, loading, reload };
}
