// Printing the ticket a screen shows: through the host's receipt printer when the screen uses it and one is
// saved, else through the web view's print dialog; and recording which quantities the kitchen has seen.
import { getSavedPrinterName, isHost, printBillLocal, printKOTLocal } from '../core/bridge';
import { errorText } from '../core/errors';
import { markAllPrinted } from '../core/orders/kitchenBookkeeping';
import { markKotPrinted as markOrderKotPrinted, orderForKitchenTicket } from '../core/orders/lifecycle';
import type { Order, Restaurant, User } from '../core/types';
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

/** Marks every line of the order as printed: the shown ticket at once, then the kept copies and the service or the queue. */
export async function markKotPrinted<O extends Order>(ticket: ShownTicket<O>, order: Order): Promise<void> {
  try {
    ticket.setShown((current) => (current && current.id === order.id ? markAllPrinted(current) : current));
    await markOrderKotPrinted(ticket.restaurantId(), order, ticket.tableId());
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

/** How one kind of ticket goes to the receipt printer and what is said and done after it printed. */
interface TicketKind {
  mode: PreviewMode;
  send: (input: PrintJobInput) => Promise<unknown>;
  sent: string;
  failed: string;
  /** The version of the shown order the ticket prints. */
  current: <O extends Order>(ticket: ShownTicket<O>, shown: O) => Promise<O>;
  /** Done once the ticket printed, by either way. */
  afterPrint: <O extends Order>(ticket: ShownTicket<O>, order: Order) => Promise<void>;
}

const KOT: TicketKind = {
  mode: 'kot',
  send: (input) => printKOTLocal(posPrintJob(input)),
  sent: PRINT_TEXT.kotSent,
  failed: PRINT_TEXT.kotFailed,
  current: kitchenVersion,
  afterPrint: markKotPrinted,
};

const BILL: TicketKind = {
  mode: 'bill',
  send: (input) => printBillLocal(posBillPrintJob(input)),
  sent: PRINT_TEXT.billSent,
  failed: PRINT_TEXT.billFailed,
  current: async (_, shown) => shown,
  afterPrint: async () => {},
};

async function printTicket<O extends Order>(ticket: ShownTicket<O>, kind: TicketKind): Promise<void> {
  const shown = ticket.shown();
  if (!shown) return;
  const order = await kind.current(ticket, shown);
  if (ticket.hostPrint) {
    const printerName = getSavedPrinterName();
    if (isHost && printerName) {
      try {
        await kind.send({ printerName, order, ...ticket.hostPrint() });
      } catch (error) {
        window.alert(kind.failed + errorText(error));
        return;
      }
      await kind.afterPrint(ticket, order);
      window.alert(kind.sent);
      return;
    }
    if (!printerName) window.alert(PRINT_TEXT.noPrinter);
  }
  await printInMode(ticket, kind.mode);
  await kind.afterPrint(ticket, order);
}

export const printKot = <O extends Order>(ticket: ShownTicket<O>): Promise<void> => printTicket(ticket, KOT);

export const printBill = <O extends Order>(ticket: ShownTicket<O>): Promise<void> => printTicket(ticket, BILL);
