// Loads the restaurant's coupons under the cache rule.
import { useCallback, useEffect, useState } from 'react';
import { couponApi } from '../../core/api';
import { isOffline } from '../../core/isOnline';
import { readCache, writeCache } from '../../core/offline';
import type { Coupon } from '../../core/types';

export const LOAD_ERROR = 'Could not load coupons from server.';

export function useCoupons(restaurantId: string, userId?: string) {
  const [coupons, setCoupons] = useState<Coupon[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);

  const load = useCallback(async () => {
    if (!restaurantId) {
      setLoading(false);
      return;
    }
    setLoading(true);
    setLoadError(null);
    try {
      if (isOffline()) {
        const cached = readCache<Coupon[]>('coupons', restaurantId);
        if (cached) setCoupons(cached);
        return;
      }
      try {
        const { data } = await couponApi.findAll(restaurantId);
        setCoupons(data);
        writeCache('coupons', restaurantId, data);
      } catch (error) {
        console.error('Failed to fetch coupons:', error);
        setLoadError(LOAD_ERROR);
        const cached = readCache<Coupon[]>('coupons', restaurantId);
        if (cached) setCoupons(cached);
      }
    } finally {
      setLoading(false);
    }
  }, [restaurantId]);

  useEffect(() => {
    void load();
  }, [load, userId]);

  return { coupons, setCoupons, loading, loadError };
}
