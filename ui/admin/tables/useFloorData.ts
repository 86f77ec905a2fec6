// Loads the floor's tables (and pre-caches the open orders) and the restaurant, under the cache rule.
import { useCallback, useEffect, useState } from 'react';
import { orderApi, restaurantApi, tableApi } from '../../core/api';
import { isOffline } from '../../core/isOnline';
import { dropClosedCopies, keepPendingOrders, loadWithCache, onOrdersSynced, readCache, readCacheList, writeCache } from '../../core/offline';
import type { Restaurant, Table } from '../../core/types';

/** `userId` is part of the key so a change of signed-in user reloads too. */
export function useFloorData(restaurantId: string | null | undefined, userId?: string) {
  // The last list this terminal knows (kept up to date by the POS screen's answers) shows at once; the
  // spinner only when there is none.
  const [tables, setTables] = useState<Table[]>(() => (restaurantId ? readCacheList<Table>('tables', restaurantId) : []));
  const [loading, setLoading] = useState(() => !restaurantId || readCacheList<Table>('tables', restaurantId).length === 0);
  const [restaurant, setRestaurant] = useState<Restaurant | null>(null);

  const loadTables = useCallback(async () => {
    if (!restaurantId) {
      setLoading(false);
      return;
    }
    const known = readCacheList<Table>('tables', restaurantId);
    if (known.length > 0) setTables(known);
    else setLoading(true);
    try {
      const loaded = await loadWithCache('tables', restaurantId, () => tableApi.findAll(restaurantId), undefined, {
        failureLog: 'Failed to fetch tables, attempting offline fallback...',
        callWhenNothingCached: true,
      });
      if (Array.isArray(loaded.data)) setTables(loaded.data);
      if (loaded.fromCache) return;
      try {
        const { data } = await orderApi.findOpen(restaurantId);
        const open = keepPendingOrders(data);
        writeCache('active_orders', restaurantId, open);
        dropClosedCopies(restaurantId, open);
      } catch (error) {
        console.error('Failed to pre-cache active orders in Tables:', error);
      }
    } finally {
      setLoading(false);
    }
  }, [restaurantId]);

  const loadRestaurant = useCallback(async () => {
    if (!restaurantId) return;
    const cached = readCache<Restaurant>('restaurant', restaurantId);
    if (cached) setRestaurant(cached);
    if (isOffline()) return;
    try {
      const { data } = await restaurantApi.getById(restaurantId);
      setRestaurant(data);
      writeCache('restaurant', restaurantId, data);
    } catch (error) {
      console.error('Failed to fetch restaurant details:', error);
    }
  }, [restaurantId]);

  useEffect(() => {
    void loadTables();
    void loadRestaurant();
  }, [loadTables, loadRestaurant, userId]);

  useEffect(() => onOrdersSynced(() => void loadTables()), [loadTables]);

  return { tables, setTables, loading, restaurant, reload: loadTables };
}
