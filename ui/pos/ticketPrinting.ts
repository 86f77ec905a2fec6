// Printing the preview order: through the host's receipt printer when one is saved, else through the
// web view's print dialog; and recording which quantities the kitchen has seen.
import { orderApi } from '../core/api';
import { getSavedPrinterName, isHost, printBillLocal, printKOTLocal } from '../core/bridge';
import { isOffline } from '../core/isOnline';
import { enqueueMarkKotPrinted, readCache, updateOfflineOrder, writeCache } from '../core/offline';
import type { Order } from '../core/types';
import { markAllPrinted } from './kitchenBookkeeping';
import { ALERT, LOG } from './messages';
import { errorText, type PosContext } from './posContext';
import { posPrintJob } from './printJob';
import { printThroughWebView } from './printPage';
import type { PreviewMode } from './ticketFigures';

/** Delay between switching the preview's mode and opening the print dialog, so the ticket is redrawn. */
export const PRINT_REDRAW_DELAY_MS = 150;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Marks every line of the order as printed: preview, offline store, active-orders cache, then the service or the queue. */
export async function markKotPrinted(ctx: PosContext, orderId: string): Promise<void> {
  try {
    ctx.setPreviewOrder((current) => (current && current.id === orderId ? markAllPrinted(current) : current));
    updateOfflineOrder(orderId, markAllPrinted);
    const restaurantId = ctx.now().restaurantId;
    if (restaurantId) {
      // Keeps an order placed online and then updated offline from sending printed lines again.
      const active = readCache<Order[]>('active_orders', restaurantId);
      if (Array.isArray(active) && active.some((order) => order.id === orderId)) {
        writeCache('active_orders', restaurantId, active.map((order) => (order.id === orderId ? markAllPrinted(order) : order)));
      }
    }
    if (isOffline()) enqueueMarkKotPrinted({ id: orderId });
    else await orderApi.markKOTPrinted(orderId);
  } catch (error) {
    console.error(LOG.markFailed, error);
  }
}

/** Shows the preview in `mode` for the web view's print dialog, then puts the mode back. */
async function printPreviewInMode(ctx: PosContext, mode: PreviewMode): Promise<void> {
  const before = ctx.now().previewMode;
  ctx.setPreviewMode(mode);
  await wait(PRINT_REDRAW_DELAY_MS);
  printThroughWebView();
  ctx.setPreviewMode(before);
}

export async function printKot(ctx: PosContext): Promise<void> {
  const s = ctx.now();
  const order = s.previewOrder;
  if (!order) return;
  const printerName = getSavedPrinterName();
  if (isHost && printerName) {
    try {
      await printKOTLocal(posPrintJob({ printerName, order, restaurant: s.restaurant, gstRate: s.gstRate, user: s.user }));
    } catch (error) {
      window.alert(ALERT.kotFailed + errorText(error));
      return;
    }
    await markKotPrinted(ctx, order.id);
    window.alert(ALERT.kotSent);
    return;
  }
  if (!printerName) window.alert(ALERT.noPrinter);
  await printPreviewInMode(ctx, 'kot');
  await markKotPrinted(ctx, order.id);
}

export async function printBill(ctx: PosContext): Promise<void> {
  const s = ctx.now();
  const order = s.previewOrder;
  if (!order) return;
  const printerName = getSavedPrinterName();
  if (isHost && printerName) {
    try {
      await printBillLocal(posPrintJob({ printerName, order, restaurant: s.restaurant, gstRate: s.gstRate, user: s.user }));
      window.alert(ALERT.billSent);
    } catch (error) {
      window.alert(ALERT.billFailed + errorText(error));
    }
    return;
  }
  if (!printerName) window.alert(ALERT.noPrinter);
  await printPreviewInMode(ctx, 'bill');
}
