import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { keepPendingOrders, loadWithCache, readCache, updateCacheList } from './cache';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('cache rule', () => {
  it('online: calls, writes the answer under "pos_<kind>_<rid>" at once', async () => {
    const result = await loadWithCache('tables', 'r1', async () => ({ data: [{ id: 't1', number: '1' }] }));
    expect(result).toEqual({ data: [{ id: 't1', number: '1' }], fromCache: false });
    expect(JSON.parse(localStorage.getItem('pos_tables_r1')!)).toEqual([{ id: 't1', number: '1' }]);
  });

  it('offline: reads the cache and makes no call', async () => {
    localStorage.setItem('pos_coupons_r1', JSON.stringify([{ id: 'c1' }]));
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const fetcher = vi.fn();
    expect(await loadWithCache('coupons', 'r1', fetcher)).toEqual({ data: [{ id: 'c1' }], fromCache: true });
    expect(await loadWithCache('menu_items', 'r1', fetcher)).toEqual({ data: null, fromCache: true });
    expect(fetcher).not.toHaveBeenCalled();
  });

  it('offline with nothing cached: calls only when asked to, and logs the caller\'s text on failure', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fetcher = vi.fn(async () => ({ data: [{ id: 't1' }] }));
    expect(await loadWithCache('tables', 'r1', fetcher)).toEqual({ data: null, fromCache: true });
    expect(fetcher).not.toHaveBeenCalled();
    expect(await loadWithCache('tables', 'r1', fetcher, undefined, { callWhenNothingCached: true })).toEqual({
      data: [{ id: 't1' }],
      fromCache: false,
    });
    const failure = new Error('down');
    await loadWithCache('analytics', 'r1', () => Promise.reject(failure), undefined, {
      failureLog: 'Failed to fetch analytics, loading cache...',
      callWhenNothingCached: true,
    });
    expect(logged).toHaveBeenCalledWith('Failed to fetch analytics, loading cache...', failure);
  });

  it('a failed call logs, leaves the cache and shows it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('pos_categories_r1', JSON.stringify([{ id: 'k1' }]));
    const failure = new Error('down');
    const result = await loadWithCache('categories', 'r1', () => Promise.reject(failure));
    expect(result).toEqual({ data: [{ id: 'k1' }], fromCache: true, error: failure });
  });

  it('the active-orders cache keeps only PENDING orders', async () => {
    await loadWithCache(
      'active_orders',
      'r1',
      async () => ({ data: [{ id: 'a', status: 'PENDING' }, { id: 'b', status: 'COMPLETED' }] }),
      keepPendingOrders,
    );
    expect(readCache('active_orders', 'r1')).toEqual([{ id: 'a', status: 'PENDING' }]);
  });

  it('offline edits rewrite a cached list', () => {
    updateCacheList<{ id: string }>('tables', 'r1', (tables) => [...tables, { id: 't9' }]);
    expect(readCache('tables', 'r1')).toEqual([{ id: 't9' }]);
  });
});
