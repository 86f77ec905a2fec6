// The sentences the POS screen itself shows in alerts, and its console prefixes (those of the order
// operations it shares with the floor are in ui/orders).

export const ALERT = {
  selectTableFirst: 'Please select a table first!',
  placeFailed: 'Failed to place order.',
  previewBillFailed: 'Failed to preview bill.',
  previewKotFailed: 'Failed to preview KOT.',
  noActiveOrder: 'No active order to complete!',
} as const;

export const COUPON = {
  empty: 'Please enter a coupon code.',
  offlineInvalid: 'Invalid coupon or offline cache empty.',
  invalid: 'Invalid coupon code.',
  validatedOffline: (code: string) => `Coupon ${code} validated successfully offline!`,
  applied: (code: string) => `Coupon ${code} applied successfully!`,
} as const;

export const LOG = {
  onlineLoadFailed: 'Failed to fetch online POS data, loading cache...',
  activeOrdersCacheFailed: 'Failed to pre-cache active orders in POS:',
  couponsCacheFailed: 'Failed to pre-cache coupons in POS:',
  cartFetchFailed: 'Failed to fetch order online, trying offline queue...',
  placeFailed: 'Failed to place order:',
  previewFailed: 'Failed online preview, trying offline cache...',
} as const;
