// Printing the preview order: through the host's receipt printer when one is saved, else through the
// web view's print dialog; and recording which quantities the kitchen has seen, on the terminal's disk
// before a kitchen ticket goes to the printer.
import { getSavedPrinterName, isHost, printBillLocal, printKOTLocal } from '../core/bridge';
import { markAllPrinted } from '../core/orders/kitchenBookkeeping';
import {
  deliverKitchenMark,
  journalKitchenMark,
  mayHavePrinted,
  orderForKitchenTicket,
  refusalMessage,
  withdrawKitchenMark,
  type KitchenMark,
} from '../core/orders/lifecycle';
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

/**
 * Journals the kitchen mark of `order` before its ticket prints; null (after telling the waiter why) when
 * the terminal cannot keep it: then the ticket must not print, or the next one would repeat the dishes.
 */
async function journalMark(ctx: PosContext, order: Order): Promise<KitchenMark | null> {
  try {
    return await journalKitchenMark(ctx.now().restaurantId, order, ctx.now().selectedTable?.id ?? order.tableId);
  } catch (error) {
    console.error(LOG.markFailed, error);
    window.alert(refusalMessage(error) ?? ALERT.kotFailed + errorText(error));
    return null;
  }
}

/** The ticket printed (or may have): the preview shows it printed and the mark goes to the service. */
async function deliverMark(ctx: PosContext, order: Order, mark: KitchenMark): Promise<void> {
  ctx.setPreviewOrder((current) => (current && current.id === order.id ? markAllPrinted(current) : current));
  try {
    await deliverKitchenMark(mark);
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

/** How one kind of ticket goes to the receipt printer and what is said after it printed. */
interface TicketKind {
  mode: PreviewMode;
  send: (input: PrintJobInput) => Promise<unknown>;
  sent: string;
  failed: string;
  /** The version of the shown order the ticket prints. */
  current: (ctx: PosContext, shown: PreviewOrder) => Promise<PreviewOrder>;
  /** A kitchen ticket records what the kitchen was sent. */
  marks: boolean;
}

const KOT: TicketKind = {
  mode: 'kot',
  send: (input) => printKOTLocal(posPrintJob(input)),
  sent: ALERT.kotSent,
  failed: ALERT.kotFailed,
  current: kitchenVersion,
  marks: true,
};

const BILL: TicketKind = {
  mode: 'bill',
  send: (input) => printBillLocal(posBillPrintJob(input)),
  sent: ALERT.billSent,
  failed: ALERT.billFailed,
  current: async (_, shown) => shown,
  marks: false,
};

async function printTicket(ctx: PosContext, kind: TicketKind): Promise<void> {
  const shown = ctx.now().previewOrder;
  if (!shown) return;
  const order = await kind.current(ctx, shown);
  const mark = kind.marks ? await journalMark(ctx, order) : null;
  if (kind.marks && !mark) return;
  const s = ctx.now();
  const printerName = getSavedPrinterName();
  if (isHost && printerName) {
    try {
      await kind.send({ printerName, order, restaurant: s.restaurant, gstRate: s.gstRate, user: s.user });
    } catch (error) {
      const text = errorText(error);
      if (mark && mayHavePrinted(text)) {
        // The kitchen may have the ticket: the mark stays, and the waiter checks before printing again.
        await deliverMark(ctx, order, mark);
        window.alert(text);
        return;
      }
      if (mark) withdrawKitchenMark(mark);
      window.alert(kind.failed + text);
      return;
    }
    if (mark) await deliverMark(ctx, order, mark);
    window.alert(kind.sent);
    return;
  }
  if (!printerName) window.alert(ALERT.noPrinter);
  await printPreviewInMode(ctx, kind.mode);
  if (mark) await deliverMark(ctx, order, mark);
}

export const printKot = (ctx: PosContext): Promise<void> => printTicket(ctx, KOT);

export const printBill = (ctx: PosContext): Promise<void> => printTicket(ctx, BILL);
