import { useEffect, useState } from 'react';
import { restaurantApi } from '../../core/api';
import { loadWithCache } from '../../core/offline/cache';
import type { RestaurantAnalytics } from '../../core/types';

/** What the dashboard shows when nothing could be loaded. */
export const EMPTY_ANALYTICS: RestaurantAnalytics = { todayRevenue: 0, todayOrders: 0, totalTables: 0, recentOrders: [] };

/**
 * Today's summary of a restaurant: offline the cached copy when there is one; otherwise the service's
 * answer (cached for later), falling back to the cache when the call fails.
 */
export async function loadTodayAnalytics(restaurantId: string): Promise<RestaurantAnalytics | null> {
  const loaded = await loadWithCache('analytics', restaurantId, () => restaurantApi.getAnalytics(restaurantId), undefined, {
    failureLog: 'Failed to fetch analytics, loading cache...',
    callWhenNothingCached: true,
  });
  return loaded.data as RestaurantAnalytics | null;
}

/** Loads today's summary on entry and whenever the signed-in user changes. */
export function useTodayAnalytics(userId: string | undefined, restaurantId: string | null | undefined) {
  const [analytics, setAnalytics] = useState<RestaurantAnalytics>(EMPTY_ANALYTICS);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let current = true;
    setLoading(true);
    if (!restaurantId) {
      setAnalytics(EMPTY_ANALYTICS);
      setLoading(false);
      return;
    }
    loadTodayAnalytics(restaurantId).then((data) => {
      if (!current) return;
      setAnalytics(data ?? EMPTY_ANALYTICS);
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [userId, restaurantId]);

  return { analytics, loading };
}
