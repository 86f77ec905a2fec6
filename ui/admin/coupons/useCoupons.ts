// Loads the restaurant's coupons under the cache rule.
import { useCallback, useEffect, useState } from 'react';
import { couponApi } from '../../core/api';
import { loadWithCache } from '../../core/offline';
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
      const result = await loadWithCache('coupons', restaurantId, () => couponApi.findAll(restaurantId), undefined, {
        failureLog: 'Failed to fetch coupons:',
      });
      if (result.error) setLoadError(LOAD_ERROR);
      if (Array.isArray(result.data)) setCoupons(result.data);
    } finally {
      setLoading(false);
    }
  }, [restaurantId]);

  useEffect(() => {
    void load();
  }, [load, userId]);

  return { coupons, setCoupons, loading, loadError };
}
