// Per-restaurant read-through caches ("pos_<kind>_" + restaurantId): the last good answer of each list
// call, as changed since by offline edits.
import { cacheKey, type CacheKind } from '../storageKeys';
import { isOffline } from '../isOnline';
import { readJson, writeJson } from './storage';

export type { CacheKind };

/** The cached value of one kind for a restaurant, or null when nothing is cached. */
export function readCache<T>(kind: CacheKind, restaurantId: string): T | null {
  return readJson<T | null>(cacheKey(kind, restaurantId), null);
}

/** A cached list, or the empty list when nothing (or no array) is cached. */
export function readCacheList<T>(kind: CacheKind, restaurantId: string): T[] {
  const value = readCache<unknown>(kind, restaurantId);
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Replaces the cached value of one kind for a restaurant. */
export function writeCache<T>(kind: CacheKind, restaurantId: string, value: T): void {
  writeJson(cacheKey(kind, restaurantId), value);
}

/** Rewrites a cached value through `change` (which receives null when nothing is cached); answers the new value. */
export function updateCache<T>(kind: CacheKind, restaurantId: string, change: (current: T | null) => T): T {
  const next = change(readCache<T>(kind, restaurantId));
  writeCache(kind, restaurantId, next);
  return next;
}

/** Rewrites a cached list through `change` (absent counts as empty); answers the new list. */
export function updateCacheList<T>(kind: CacheKind, restaurantId: string, change: (current: T[]) => T[]): T[] {
  const next = change(readCacheList<T>(kind, restaurantId));
  writeCache(kind, restaurantId, next);
  return next;
}

/**
 * Calls the service and writes the answer (after `keep`, e.g. keeping only PENDING orders) to the cache
 * at once. Rejects like the call does; the cache is untouched then.
 */
export async function fetchAndCache<T, C = T>(
  kind: CacheKind,
  restaurantId: string,
  fetcher: () => Promise<{ data: T }>,
  keep?: (data: T) => C,
): Promise<C> {
  const { data } = await fetcher();
  const value = keep ? keep(data) : (data as unknown as C);
  writeCache(kind, restaurantId, value);
  return value;
}

export interface CachedResult<C> {
  data: C | null;
  /** True when the value came from the cache (offline, or the call failed). */
  fromCache: boolean;
  /** The failure of the call, when it failed. */
  error?: unknown;
}

export interface CacheRuleOptions {
  /** What the log says when the call fails (the cached copy is shown then). */
  failureLog?: string;
  /** Offline with nothing cached, try the call anyway instead of showing nothing. */
  callWhenNothingCached?: boolean;
}

/**
 * The cache rule for one list: offline, the cache without a call; online, the call (written to the
 * cache) and, when the call fails, a logged failure and the cache.
 */
export async function loadWithCache<T, C = T>(
  kind: CacheKind,
  restaurantId: string,
  fetcher: () => Promise<{ data: T }>,
  keep?: (data: T) => C,
  options: CacheRuleOptions = {},
): Promise<CachedResult<C>> {
  if (isOffline()) {
    const cached = readCache<C>(kind, restaurantId);
    if (cached !== null || !options.callWhenNothingCached) return { data: cached, fromCache: true };
  }
  try {
    return { data: await fetchAndCache(kind, restaurantId, fetcher, keep), fromCache: false };
  } catch (error) {
    console.error(options.failureLog ?? `Failed to load ${kind}, showing the cached copy:`, error);
    return { data: readCache<C>(kind, restaurantId), fromCache: true, error };
  }
}

/** Keeps only the "PENDING" orders of an order list (the active-orders cache). */
export function keepPendingOrders<O extends { status?: unknown }>(orders: O[]): O[] {
  return Array.isArray(orders) ? orders.filter((order) => order.status === 'PENDING') : [];
}
