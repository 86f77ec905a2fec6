// Every local-storage key the interface uses. Caches are per restaurant: "pos_<kind>_" + restaurantId.

export const TOKEN_KEY = 'token';
export const SYNC_QUEUE_KEY = 'offline_sync_queue';
export const OFFLINE_ORDERS_KEY = 'offline_orders_queue';
/** Queued changes the service refused, kept for a person to retry, move or discard. */
export const ATTENTION_KEY = 'offline_attention';
export const PRINTER_KEY = 'zk_selected_printer';

export type CacheKind =
  | 'restaurant'
  | 'categories'
  | 'menu_items'
  | 'tables'
  | 'active_orders'
  | 'coupons'
  | 'analytics';

/** The local-storage key of one restaurant's cache of the given kind. */
export function cacheKey(kind: CacheKind, restaurantId: string): string {
  return `pos_${kind}_${restaurantId}`;
}

/** Reads the bearer token, or null when none is stored. */
export function readToken(): string | null {
  return localStorage.getItem(TOKEN_KEY);
}

/** Stores the bearer token as plain text. */
export function writeToken(token: string): void {
  localStorage.setItem(TOKEN_KEY, token);
}
