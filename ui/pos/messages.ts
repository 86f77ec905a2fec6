// Every sentence the POS screen shows in an alert or confirmation, and its console prefixes.

export const ALERT = {
  selectTableFirst: 'Please select a table first!',
  placeFailed: 'Failed to place order.',
  previewBillFailed: 'Failed to preview bill.',
  previewKotFailed: 'Failed to preview KOT.',
  kotSent: '✅ KOT sent to printer!',
  kotFailed: '❌ KOT Print Failed: ',
  billSent: '✅ Bill sent to printer!',
  billFailed: '❌ Bill Print Failed: ',
  noPrinter:
    '⚠️ No printer configured. Go to Settings › Printer to auto-detect and save your thermal printer.\n\nUsing browser print as fallback.',
  noThermalPrinter: '⚠️ No thermal printer configured. Go to Settings > Printer to set up your printer.',
  noActiveOrder: 'No active order to complete!',
  completeFailed: 'Failed to complete order.',
  transferOffline: 'Table transfer requires online connection.',
  transferred: 'Table transferred successfully!',
  transferFailed: 'Failed to transfer table.',
  staffCannotDelete:
    'Staff members cannot delete orders or clear active tables. Tables can only be cleared when an order is finalized.',
  deletedOffline: 'Order deleted and table cleared successfully (Offline)!',
  deleted: 'Order deleted and table cleared successfully!',
  deleteFailed: 'Failed to delete order.',
  staffCannotClear:
    'Staff members cannot clear tables directly. Tables are cleared automatically when an order is finalized.',
  clearedOffline: 'Table cleared successfully (Offline)!',
  cleared: 'Table cleared successfully!',
  clearFailed: 'Failed to clear table.',
} as const;

export const CONFIRM = {
  deleteOrder: 'Are you sure you want to delete this order and clear the table? This action cannot be undone.',
  finalize: (method: string) => `Finalize this order using ${method} and clear the table?`,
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
  markFailed: 'Failed to mark KOT as printed:',
  completeFailed: 'Failed to complete order:',
  transferFailed: 'Failed to transfer table:',
  deleteFailed: 'Failed to delete order:',
  clearFailed: 'Failed to clear table:',
  localLogFailed: 'Failed to log order locally:',
  receiptRestaurantFailed: 'Failed to fetch restaurant details for receipt:',
} as const;
