// Printing the preview order: through the host's receipt printer when one is saved, else through the
// web view's print dialog; and recording which quantities the kitchen has seen.
import { getSavedPrinterName, isHost, printBillLocal, printKOTLocal } from '../core/bridge';
import { markAllPrinted } from '../core/orders/kitchenBookkeeping';
import { markKotPrinted as markOrderKotPrinted, orderForKitchenTicket } from '../core/orders/lifecycle';
import type { Order } from '../core/types';
import { ALERT, LOG } from './messages';
import { errorText } from '../core/errors';
import type { PosContext, PreviewOrder } from './posContext';
import { posBillPrintJob, posPrintJob, type PrintJobInput } from './printJob';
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

/**
 * The order as the service holds it now (with this terminal's waiting changes sent first), shown in the
 * preview: the kitchen gets only what no terminal has sent it yet.
 */
async function kitchenVersion(ctx: PosContext, shown: PreviewOrder): Promise<PreviewOrder> {
  const order = await orderForKitchenTicket(ctx.now().restaurantId, shown);
  if (order !== shown) ctx.setPreviewOrder((current) => (current && current.id === order.id ? order : current));
  return order;
}

/** How one kind of ticket goes to the receipt printer and what is said and done after it printed. */
interface TicketKind {
  mode: PreviewMode;
  send: (input: PrintJobInput) => Promise<unknown>;
  sent: string;
  failed: string;
  /** The version of the shown order the ticket prints. */
  current: (ctx: PosContext, shown: PreviewOrder) => Promise<PreviewOrder>;
  /** Done once the ticket printed, by either way. */
  afterPrint: (ctx: PosContext, order: Order) => Promise<void>;
}

const KOT: TicketKind = {
  mode: 'kot',
  send: (input) => printKOTLocal(posPrintJob(input)),
  sent: ALERT.kotSent,
  failed: ALERT.kotFailed,
  current: kitchenVersion,
  afterPrint: markKotPrinted,
};

const BILL: TicketKind = {
  mode: 'bill',
  send: (input) => printBillLocal(posBillPrintJob(input)),
  sent: ALERT.billSent,
  failed: ALERT.billFailed,
  current: async (_, shown) => shown,
  afterPrint: async () => {},
};

async function printTicket(ctx: PosContext, kind: TicketKind): Promise<void> {
  const shown = ctx.now().previewOrder;
  if (!shown) return;
  const order = await kind.current(ctx, shown);
  const s = ctx.now();
  const printerName = getSavedPrinterName();
  if (isHost && printerName) {
    try {
      await kind.send({ printerName, order, restaurant: s.restaurant, gstRate: s.gstRate, user: s.user });
    } catch (error) {
      window.alert(kind.failed + errorText(error));
      return;
    }
    await kind.afterPrint(ctx, order);
    window.alert(kind.sent);
    return;
  }
  if (!printerName) window.alert(ALERT.noPrinter);
  await printPreviewInMode(ctx, kind.mode);
  await kind.afterPrint(ctx, order);
}

export const printKot = (ctx: PosContext): Promise<void> => printTicket(ctx, KOT);

export const printBill = (ctx: PosContext): Promise<void> => printTicket(ctx, BILL);
