// Texts of printing an order's tickets, the same wherever they are printed from, and their console prefixes.

export const PRINT_TEXT = {
  kotSent: '✅ KOT sent to printer!',
  kotFailed: '❌ KOT Print Failed: ',
  billSent: '✅ Bill sent to printer!',
  billFailed: '❌ Bill Print Failed: ',
  noPrinter:
    '⚠️ No printer configured. Go to Settings › Printer to auto-detect and save your thermal printer.\n\nUsing browser print as fallback.',
  noThermalPrinter: '⚠️ No thermal printer configured. Go to Settings > Printer to set up your printer.',
} as const;

export const PRINT_LOG = {
  markFailed: 'Failed to mark KOT as printed:',
  receiptRestaurantFailed: 'Failed to fetch restaurant details for receipt:',
  cancellationFailed: 'Failed to print the cancellation ticket:',
} as const;
