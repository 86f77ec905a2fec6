import { useCallback, useEffect, useRef, useState } from 'react';
import { restaurantApi } from '../../core/api';
import type { GlobalAnalytics, Restaurant } from '../../core/types';

/**
 * The explorer's restaurants and network analytics, requested together; both are shown only when both
 * arrive, and only the newest reload's answers are kept.
 */
export function useExplorerData() {
  const [restaurants, setRestaurants] = useState<Restaurant[]>([]);
  const [analytics, setAnalytics] = useState<GlobalAnalytics | null>(null);
  const latest = useRef(0);

  const reload = useCallback(async () => {
    const ticket = ++latest.current;
    try {
      const [list, global] = await Promise.all([restaurantApi.findAll(), restaurantApi.getGlobalAnalytics()]);
      if (ticket !== latest.current) return;
      setRestaurants(Array.isArray(list.data) ? list.data : []);
      setAnalytics(global.data ?? null);
    } catch (error) {
      console.error('Failed to fetch Super Admin data', error);
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  return { restaurants, analytics, reload };
}
