// The terminal is offline exactly when the browser's online flag is false at the moment of an operation.
// A call that fails while the flag is true is a failure, not an offline operation.

/** True when the browser reports no network right now. */
export function isOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

/** True when the browser reports a network right now. */
export function isOnline(): boolean {
  return !isOffline();
}
