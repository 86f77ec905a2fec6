// The order operations the POS screen and the floor screen both offer, each written once: who may run it,
// what is asked first, what it does through the lifecycle, what each screen says, and how a failure is
// told. A screen adds only what it changes on itself once an operation is done (dialogs, selection, reload).
import { errorMessage } from '../core/errors';
import {
  clearTable,
  completeOrder,
  deleteOrder,
  refusalMessage,
  transferOrder,
  type CompleteResult,
} from '../core/orders/lifecycle';
import { dishesTakenOff, linesTakenOff } from '../core/orders/orderLines';
import type { Order, PaymentMethod, Table } from '../core/types';
import { printCancellation, type HostPrintFacts } from './ticketPrinting';
import { reasonFor } from './voidReason';

/** The screens that run order operations; each says them in its own words. */
export type OrderScreen = 'pos' | 'floor';

export interface OrderActionTexts<I> {
  /** Console prefix of a failure. */
  log: string;
  /** Said on a failure for which neither this terminal nor the service gives a reason. */
  failed: string;
  /** Said once done on the service; none when the screen shows the outcome itself. */
  done?: string;
  /** Said once done through the queue or on this terminal only. */
  doneOffline?: string;
  /** Said when the operation needs the service and the terminal is offline; nothing changed. */
  needsOnline?: string;
  /** Said to a staff member, who may not run the operation. */
  staffRefused?: string;
  /** Asked first; none when nothing is asked. */
  confirm?: (input: I) => string;
}

/** How an operation ended: on the service, kept offline (queued or on this terminal), or refused offline. */
export type OrderOutcome = 'done' | 'offline' | 'needsOnline';

export interface OrderAction<I, R> {
  name: string;
  /** False: a staff member is refused before anything happens. */
  staffMay: boolean;
  /** Dishes the kitchen already has that the operation takes off: asked why first (none: nothing asked). */
  voids?: (input: I) => number;
  /** The input carrying the reason given. */
  withReason?: (input: I, reason: string) => I;
  perform: (input: I) => Promise<R>;
  outcome: (result: R) => OrderOutcome;
  texts: Record<OrderScreen, OrderActionTexts<I>>;
}

export interface TransferInput {
  orderId: string;
  tableId: string;
  newTableId: string;
}

export interface DeleteInput {
  restaurantId: string;
  orderId: string;
  tables: Table[];
  tableId: string;
  /** The order as this terminal knows it: dishes the kitchen has need a reason to go, and a cancellation ticket. */
  order?: Order | null;
  voidReason?: string;
  /** What the cancellation ticket prints besides the dishes. */
  printFacts?: HostPrintFacts;
}

export interface ClearInput {
  restaurantId: string;
  table: Table;
  tables: Table[];
}

export interface CompleteInput {
  restaurantId: string;
  orderId: string;
  method: PaymentMethod;
  tables: Table[];
  tableId: string | null | undefined;
  /** The bill the cashier collected, as the screen shows it. */
  shown?: Order | null;
}

const DELETE_CONFIRM = 'Are you sure you want to delete this order and clear the table? This action cannot be undone.';
const STAFF_DELETE =
  'Staff members cannot delete orders or clear active tables. Tables can only be cleared when an order is finalized.';
const STAFF_CLEAR = 'Staff members cannot clear tables directly. Tables are cleared automatically when an order is finalized.';

const transfer: OrderAction<TransferInput, 'done' | 'offline'> = {
  name: 'transfer',
  staffMay: true,
  perform: ({ orderId, tableId, newTableId }) => transferOrder(orderId, tableId, newTableId),
  outcome: (result) => (result === 'offline' ? 'needsOnline' : 'done'),
  texts: {
    pos: {
      log: 'Failed to transfer table:',
      failed: 'Failed to transfer table.',
      done: 'Table transferred successfully!',
      needsOnline: 'Table transfer requires online connection.',
    },
    floor: {
      log: 'Failed to transfer table:',
      failed: 'Failed to transfer table',
      done: 'Table transferred successfully!',
      needsOnline: 'Transfer Table is only available when online to prevent sync conflicts.',
    },
  },
};

type DeleteResult = Awaited<ReturnType<typeof deleteOrder>>;

const deleteOrderAction: OrderAction<DeleteInput, DeleteResult> = {
  name: 'deleteOrder',
  staffMay: false,
  voids: ({ order }) => dishesTakenOff(order),
  withReason: (input, voidReason) => ({ ...input, voidReason }),
  perform: async ({ restaurantId, orderId, tables, tableId, voidReason, order, printFacts }) => {
    const result = await deleteOrder(restaurantId, orderId, tables, tableId, voidReason);
    if (voidReason && order && printFacts) await printCancellation(order, linesTakenOff(order), voidReason, printFacts);
    return result;
  },
  outcome: (result) => (result.via === 'queue' ? 'offline' : 'done'),
  texts: {
    pos: {
      log: 'Failed to delete order:',
      failed: 'Failed to delete order.',
      done: 'Order deleted and table cleared successfully!',
      doneOffline: 'Order deleted and table cleared successfully (Offline)!',
      staffRefused: STAFF_DELETE,
      confirm: () => DELETE_CONFIRM,
    },
    floor: {
      log: 'Failed to delete order:',
      failed: 'Failed to delete order.',
      done: 'Order deleted and table cleared successfully!',
      doneOffline: 'Order deleted and table cleared successfully (Offline)!',
      staffRefused: STAFF_DELETE,
      confirm: () => DELETE_CONFIRM,
    },
  },
};

type ClearResult = Awaited<ReturnType<typeof clearTable>>;

const clearTableAction: OrderAction<ClearInput, ClearResult> = {
  name: 'clearTable',
  staffMay: false,
  perform: ({ restaurantId, table, tables }) => clearTable(restaurantId, table, tables),
  outcome: (result) => (result.via === 'local' ? 'offline' : 'done'),
  texts: {
    pos: {
      log: 'Failed to clear table:',
      failed: 'Failed to clear table.',
      done: 'Table cleared successfully!',
      doneOffline: 'Table cleared successfully (Offline)!',
      staffRefused: STAFF_CLEAR,
    },
    floor: {
      log: 'Failed to clear table:',
      failed: 'Failed to clear table.',
      done: 'Table cleared successfully!',
      doneOffline: 'Table cleared successfully (Offline)!',
      staffRefused: STAFF_CLEAR,
    },
  },
};

const complete: OrderAction<CompleteInput, CompleteResult> = {
  name: 'complete',
  staffMay: true,
  perform: ({ restaurantId, orderId, method, tables, tableId, shown }) => completeOrder(restaurantId, orderId, method, tables, tableId, shown),
  outcome: (result) => (result.via === 'queue' ? 'offline' : 'done'),
  texts: {
    // The POS shows the paid bill instead of saying it.
    pos: {
      log: 'Failed to complete order:',
      failed: 'Failed to complete order.',
      confirm: ({ method }) => `Finalize this order using ${method} and clear the table?`,
    },
    floor: {
      log: 'Failed to finalize order:',
      failed: 'Failed to finalize order',
      done: 'Order finalized successfully!',
      doneOffline: 'Order finalized successfully (Offline Queue)!',
    },
  },
};

/** Every order operation both screens offer. */
export const ORDER_ACTIONS = { transfer, deleteOrder: deleteOrderAction, clearTable: clearTableAction, complete } as const;

/**
 * What a failed order operation says: the lifecycle's own refusal (a queue that must sync first, a full
 * disk), else the service's message, else the screen's `fallback`.
 */
export function failureText(error: unknown, fallback: string): string {
  return refusalMessage(error) ?? errorMessage(error, fallback);
}

/** True, after telling them, when `role` may not run `action`. */
export function refusesRole<I, R>(action: OrderAction<I, R>, screen: OrderScreen, role: string | null | undefined): boolean {
  if (action.staffMay || role !== 'STAFF') return false;
  window.alert(action.texts[screen].staffRefused ?? '');
  return true;
}

export interface RunOrderAction<I, R> {
  screen: OrderScreen;
  role: string | null | undefined;
  input: I;
  /** The screen's own changes once the operation is done (not when refused offline), before it is said. */
  after: (result: R) => Promise<void> | void;
}

/**
 * Runs an order operation: refuses a role that may not, asks when the operation asks, performs it, lets the
 * screen follow, then says how it went; a failure (also in `after`) is logged and told, and changes nothing more.
 */
export async function runOrderAction<I, R>(action: OrderAction<I, R>, run: RunOrderAction<I, R>): Promise<void> {
  const texts = action.texts[run.screen];
  if (refusesRole(action, run.screen, run.role)) return;
  if (texts.confirm && !window.confirm(texts.confirm(run.input))) return;
  let input = run.input;
  const reason = reasonFor(action.voids?.(input) ?? 0);
  if (reason === null) return;
  if (reason !== undefined && action.withReason) input = action.withReason(input, reason);
  try {
    const result = await action.perform(input);
    const outcome = action.outcome(result);
    if (outcome === 'needsOnline') {
      window.alert(texts.needsOnline ?? '');
      return;
    }
    await run.after(result);
    const said = outcome === 'offline' ? texts.doneOffline : texts.done;
    if (said) window.alert(said);
  } catch (error) {
    console.error(texts.log, error);
    window.alert(failureText(error, texts.failed));
  }
}
