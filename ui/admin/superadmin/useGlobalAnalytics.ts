import { useEffect, useState } from 'react';
import { restaurantApi } from '../../core/api';
import type { GlobalAnalytics } from '../../core/types';

/** The network's analytics, loaded once on entry; null after a failure. */
export function useGlobalAnalytics(): { analytics: GlobalAnalytics | null; loading: boolean } {
  const [analytics, setAnalytics] = useState<GlobalAnalytics | null>(null);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    restaurantApi
      .getGlobalAnalytics()
      .then(({ data }) => {
        if (live) setAnalytics(data);
      })
      .catch((error) => console.error('Failed to fetch Global Dashboard data', error))
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, []);
  return { analytics, loading };
}
