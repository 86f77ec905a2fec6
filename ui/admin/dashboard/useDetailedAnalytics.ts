import { useCallback, useEffect, useRef, useState } from 'react';
import { restaurantApi } from '../../core/api';
import type { CustomRange } from '../../core/dateRules';
import type { DetailedAnalytics, Restaurant, Timeframe } from '../../core/types';

/** The detailed analytics as this screen reads them; `activeTables` counts the tables occupied now. */
export type ShownAnalytics = DetailedAnalytics & {
  overview: DetailedAnalytics['overview'] & { activeTables?: number };
  activeTables?: number;
};

interface Query {
  userId?: string;
  restaurantId?: string | null;
  timeframe: Timeframe;
  custom: CustomRange;
}

/**
 * Loads the period's analytics whenever the query changes (and the restaurant for bill printing), and again
 * on `refresh`. Only the newest request's answer is shown, so a slow answer for an older timeframe never
 * replaces a newer one. Failures keep what was shown.
 */
export function useDetailedAnalytics({ userId, restaurantId, timeframe, custom }: Query) {
  const [analytics, setAnalytics] = useState<ShownAnalytics | null>(null);
  const [loading, setLoading] = useState(true);
  const [restaurant, setRestaurant] = useState<Restaurant | null>(null);
  const latest = useRef(0);

  const fetchAnalytics = useCallback(async () => {
    if (!restaurantId) {
      setLoading(false);
      return;
    }
    const request = ++latest.current;
    setLoading(true);
    try {
      const { data } =
        timeframe === 'custom'
          ? await restaurantApi.getDetailedAnalytics(restaurantId, timeframe, custom.startDate, custom.endDate)
          : await restaurantApi.getDetailedAnalytics(restaurantId, timeframe);
      if (request === latest.current) setAnalytics(data as ShownAnalytics);
    } catch (error) {
      console.error('Failed to fetch analytics:', error);
    } finally {
      if (request === latest.current) setLoading(false);
    }
  }, [restaurantId, timeframe, custom.startDate, custom.endDate]);

  useEffect(() => {
    fetchAnalytics();
  }, [fetchAnalytics, userId]);

  useEffect(() => {
    if (!restaurantId) return;
    let current = true;
    restaurantApi
      .getById(restaurantId)
      .then(({ data }) => current && setRestaurant(data))
      .catch((error) => console.error('Failed to fetch restaurant details:', error));
    return () => {
      current = false;
    };
  }, [restaurantId, userId, timeframe, custom.startDate, custom.endDate]);

  /** The period's next orders appended to the history; dropped when the period changed meanwhile. */
  const loadMore = useCallback(async () => {
    const cursor = analytics?.nextCursor;
    if (!restaurantId || !cursor) return;
    const request = latest.current;
    try {
      const { data } = await restaurantApi.getDetailedAnalytics(restaurantId, timeframe, custom.startDate, custom.endDate, cursor);
      if (request !== latest.current) return;
      setAnalytics((shown) =>
        shown && {
          ...shown,
          recentOrders: [...(shown.recentOrders ?? []), ...(Array.isArray(data.recentOrders) ? data.recentOrders : [])],
          nextCursor: data.nextCursor ?? null,
        },
      );
    } catch (error) {
      console.error('Failed to fetch more orders:', error);
    }
  }, [analytics?.nextCursor, restaurantId, timeframe, custom.startDate, custom.endDate]);

  return { analytics, loading, restaurant, refresh: fetchAnalytics, loadMore };
}
