// Printing the preview order: through the host's receipt printer when one is saved, else through the
// web view's print dialog; and recording which quantities the kitchen has seen.
import { getSavedPrinterName, isHost, printBillLocal, printKOTLocal } from '../core/bridge';
import { markAllPrinted } from '../core/orders/kitchenBookkeeping';
import { markKotPrinted as markOrderKotPrinted, orderForKitchenTicket } from '../core/orders/lifecycle';
import type { Order } from '../core/types';
import { ALERT, LOG } from './messages';
import { errorText, type PosContext } from './posContext';
import { posBillPrintJob, posPrintJob } from './printJob';
import { printThroughWebView } from './printPage';
import type { PreviewMode } from './ticketFigures';

/** Delay between switching the preview's mode and opening the print dialog, so the ticket is redrawn. */
export const PRINT_REDRAW_DELAY_MS = 150;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Marks every line of the order as printed: the preview at once, then the kept copies and the service or the queue. */
export async function markKotPrinted(ctx: PosContext, order: Order): Promise<void> {
  try {
    ctx.setPreviewOrder((current) => (current && current.id === order.id ? markAllPrinted(current) : current));
    await markOrderKotPrinted(ctx.now().restaurantId, order);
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
  const shown = ctx.now().previewOrder;
  if (!shown) return;
  const order = await orderForKitchenTicket(ctx.now().restaurantId, shown).catch(() => shown);
  if (order !== shown) ctx.setPreviewOrder((current) => (current && current.id === order.id ? order : current));
  const s = ctx.now();
  const printerName = getSavedPrinterName();
  if (isHost && printerName) {
    try {
      await printKOTLocal(posPrintJob({ printerName, order, restaurant: s.restaurant, gstRate: s.gstRate, user: s.user }));
    } catch (error) {
      window.alert(ALERT.kotFailed + errorText(error));
      return;
    }
    await markKotPrinted(ctx, order);
    window.alert(ALERT.kotSent);
    return;
  }
  if (!printerName) window.alert(ALERT.noPrinter);
  await printPreviewInMode(ctx, 'kot');
  await markKotPrinted(ctx, order);
}

export async function printBill(ctx: PosContext): Promise<void> {
  const s = ctx.now();
  const order = s.previewOrder;
  if (!order) return;
  const printerName = getSavedPrinterName();
  if (isHost && printerName) {
    try {
      await printBillLocal(posBillPrintJob({ printerName, order, restaurant: s.restaurant, gstRate: s.gstRate, user: s.user }));
      window.alert(ALERT.billSent);
    } catch (error) {
      window.alert(ALERT.billFailed + errorText(error));
    }
    return;
  }
  if (!printerName) window.alert(ALERT.noPrinter);
  await printPreviewInMode(ctx, 'bill');
}
