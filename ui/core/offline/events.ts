// Window events that tie the screens, the shell and the replay together.

export const OFFLINE_ORDER_QUEUED = 'offline-order-queued';
export const OFFLINE_ORDERS_SYNCED = 'offline-orders-synced';

/** Announces an offline change (queue and caches already written); the shell recounts the queue. */
export function notifyOfflineChange(): void {
  window.dispatchEvent(new Event(OFFLINE_ORDER_QUEUED));
}

/** Announces that a replay pass took entries off the queue; screens reload from the service. */
export function notifyOrdersSynced(): void {
  window.dispatchEvent(new Event(OFFLINE_ORDERS_SYNCED));
}

/** Subscribes to "offline-orders-synced"; answers the unsubscribe function. */
export function onOrdersSynced(handler: () => void): () => void {
  window.addEventListener(OFFLINE_ORDERS_SYNCED, handler);
  return () => window.removeEventListener(OFFLINE_ORDERS_SYNCED, handler);
}

/** Subscribes to "offline-order-queued"; answers the unsubscribe function. */
export function onOfflineChange(handler: () => void): () => void {
  window.addEventListener(OFFLINE_ORDER_QUEUED, handler);
  return () => window.removeEventListener(OFFLINE_ORDER_QUEUED, handler);
}
