// Printing the ticket a screen shows: through the host's receipt printer when the screen uses it and one is
// saved, else through the web view's print dialog; and recording which quantities the kitchen has seen, on the
// terminal's disk before a kitchen ticket goes to the printer.
import { getSavedPrinterName, isHost, printBillLocal, printKOTLocal } from '../core/bridge';
import { errorText } from '../core/errors';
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
import type { Order, OrderItem, Restaurant, User } from '../core/types';
import { notify, notifyOnce } from '../core/ui';
import { PRINT_LOG, PRINT_TEXT } from './orderTexts';
import { posBillPrintJob, posPrintJob, type PrintJobInput } from './printJob';
import { printThroughWebView } from './printPage';
import type { PreviewMode } from './ticketView';

/** Delay between switching the ticket's mode and opening the print dialog, so the ticket is redrawn. */
export const PRINT_REDRAW_DELAY_MS = 150;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** What the host's receipt printer prints besides the order. */
export type HostPrintFacts = { restaurant: Restaurant | null; gstRate: number; user: User | null };

/** The ticket on a screen, as printing reads and changes it (read again after every await). */
export interface ShownTicket<O extends Order = Order> {
  shown: () => O | null;
  setShown: (change: (current: O | null) => O | null) => void;
  mode: () => PreviewMode;
  setMode: (mode: PreviewMode) => void;
  restaurantId: () => string | null;
  /** The table the order is on, when the screen knows it better than the order does. */
  tableId: () => string | null | undefined;
  /** The screen prints through the host's receipt printer when one is saved; null: only the web view's dialog. */
  hostPrint: (() => HostPrintFacts) | null;
}

/**
 * Journals the kitchen mark of `order` before its ticket prints; null (after telling the waiter why) when the
 * terminal cannot keep it: then the ticket must not print, or the next one would repeat the dishes.
 */
async function journalMark<O extends Order>(ticket: ShownTicket<O>, order: Order): Promise<KitchenMark | null> {
  try {
    return await journalKitchenMark(ticket.restaurantId(), order, ticket.tableId() ?? order.tableId);
  } catch (error) {
    console.error(PRINT_LOG.markFailed, error);
    window.alert(refusalMessage(error) ?? PRINT_TEXT.kotFailed + errorText(error));
    return null;
  }
}

/** The ticket printed (or may have): the shown ticket says so at once and the mark goes to the service. */
async function deliverMark<O extends Order>(ticket: ShownTicket<O>, order: Order, mark: KitchenMark): Promise<void> {
  ticket.setShown((current) => (current && current.id === order.id ? markAllPrinted(current) : current));
  try {
    await deliverKitchenMark(mark);
  } catch (error) {
    console.error(PRINT_LOG.markFailed, error);
  }
}

/** Shows the ticket in `mode` for the web view's print dialog, then puts the mode back. */
async function printInMode<O extends Order>(ticket: ShownTicket<O>, mode: PreviewMode): Promise<void> {
  const before = ticket.mode();
  ticket.setMode(mode);
  await wait(PRINT_REDRAW_DELAY_MS);
  printThroughWebView();
  ticket.setMode(before);
}

/**
 * The order as the service holds it now (with this terminal's waiting changes sent first), shown on the
 * ticket: the kitchen gets only what no terminal has sent it yet.
 */
async function kitchenVersion<O extends Order>(ticket: ShownTicket<O>, shown: O): Promise<O> {
  const order = await orderForKitchenTicket(ticket.restaurantId(), shown, ticket.tableId());
  if (order !== shown) ticket.setShown((current) => (current && current.id === order.id ? order : current));
  return order;
}

/** How one kind of ticket goes to the receipt printer and what is said after it printed. */
interface TicketKind {
  mode: PreviewMode;
  send: (input: PrintJobInput) => Promise<unknown>;
  sent: string;
  failed: string;
  /** The version of the shown order the ticket prints. */
  current: <O extends Order>(ticket: ShownTicket<O>, shown: O) => Promise<O>;
  /** A kitchen ticket records what the kitchen was sent. */
  marks: boolean;
}

const KOT: TicketKind = {
  mode: 'kot',
  send: (input) => printKOTLocal(posPrintJob(input)),
  sent: PRINT_TEXT.kotSent,
  failed: PRINT_TEXT.kotFailed,
  current: kitchenVersion,
  marks: true,
};

const BILL: TicketKind = {
  mode: 'bill',
  send: (input) => printBillLocal(posBillPrintJob(input)),
  sent: PRINT_TEXT.billSent,
  failed: PRINT_TEXT.billFailed,
  current: async (_, shown) => shown,
  marks: false,
};

async function printTicket<O extends Order>(ticket: ShownTicket<O>, kind: TicketKind): Promise<void> {
  const shown = ticket.shown();
  if (!shown) return;
  const order = await kind.current(ticket, shown);
  const mark = kind.marks ? await journalMark(ticket, order) : null;
  if (kind.marks && !mark) return;
  if (ticket.hostPrint) {
    const printerName = getSavedPrinterName();
    if (isHost && printerName) {
      try {
        await kind.send({ printerName, order, ...ticket.hostPrint() });
      } catch (error) {
        const text = errorText(error);
        if (mark && mayHavePrinted(text)) {
          // The kitchen may have the ticket: the mark stays, and the waiter checks before printing again.
          await deliverMark(ticket, order, mark);
          window.alert(text);
          return;
        }
        if (mark) withdrawKitchenMark(mark);
        window.alert(kind.failed + text);
        return;
      }
      if (mark) await deliverMark(ticket, order, mark);
      notify(kind.sent);
      return;
    }
    if (!printerName) notifyOnce('no-printer', PRINT_TEXT.noPrinter);
  }
  await printInMode(ticket, kind.mode);
  if (mark) await deliverMark(ticket, order, mark);
}

/**
 * Tells the kitchen that dishes it has were taken off (the lines, with the quantities taken off): a
 * "CANCELLED" ticket on the host's receipt printer. Without one nothing prints; a failure is only logged, the
 * change itself stands.
 */
export async function printCancellation(order: Order, lines: OrderItem[], reason: string, facts: HostPrintFacts): Promise<void> {
  const printerName = getSavedPrinterName();
  if (!isHost || !printerName || lines.length === 0) return;
  try {
    await printKOTLocal(posPrintJob({ printerName, order: { ...order, items: lines, cancelled: { reason } } as Order, ...facts }));
  } catch (error) {
    console.error(PRINT_LOG.cancellationFailed, error);
  }
}

export const printKot = <O extends Order>(ticket: ShownTicket<O>): Promise<void> => printTicket(ticket, KOT);

export const printBill = <O extends Order>(ticket: ShownTicket<O>): Promise<void> => printTicket(ticket, BILL);
