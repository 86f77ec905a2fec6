// The POS screen's side of the shared order operations: which order and table they act on, and what the
// screen changes once each is done (dialogs, selection, cart, preview, local log).
import { completedOrder, withTableEmptied, withTableOccupied } from '../core/orders/lifecycle';
import { findKeptOrder, loadTableOrder } from '../core/orders/keptOrders';
import { readCurrentOrderId } from '../core/readers';
import type { PaymentMethod } from '../core/types';
import { ORDER_ACTIONS, refusesRole, runOrderAction } from '../orders/orderActions';
import { logLocally } from '../orders/orderLog';
import type { ShownTicket } from '../orders/ticketPrinting';
import { keepOpenOrder } from './answeredOrders';
import { ALERT } from './messages';
import { tableOfOrder, type PosContext, type PreviewOrder } from './posContext';

const roleOf = (ctx: PosContext) => ctx.now().user?.role;

export async function transferTable(ctx: PosContext, newTableId: string): Promise<void> {
  const table = ctx.now().selectedTable;
  const orderId = readCurrentOrderId(table);
  if (!table || !orderId) return;
  await runOrderAction(ORDER_ACTIONS.transfer, {
    screen: 'pos',
    role: roleOf(ctx),
    input: { orderId, tableId: table.id, newTableId },
    after: () => {
      ctx.setTransferOpen(false);
      ctx.setOccupiedOpen(false);
      // The order now occupies the new table and the old one is free; the rest of the list is as it was.
      ctx.replaceTables(withTableOccupied(withTableEmptied(ctx.now().tables, table.id), newTableId, orderId));
      ctx.selectTable(newTableId);
      void ctx.refreshTables();
    },
  });
}

export async function deleteOrderAndClearTable(ctx: PosContext): Promise<void> {
  if (refusesRole(ORDER_ACTIONS.deleteOrder, 'pos', roleOf(ctx))) return;
  const s = ctx.now();
  const table = s.selectedTable;
  const restaurantId = s.restaurantId;
  if (!table || !restaurantId) return;
  const orderId = readCurrentOrderId(table);
  if (!orderId) {
    await clearTable(ctx);
    return;
  }
  // The dishes the kitchen has decide whether a reason is asked.
  const order = s.loadedOrder?.id === orderId ? s.loadedOrder : (await loadTableOrder(orderId, table.id, restaurantId)).order;
  await runOrderAction(ORDER_ACTIONS.deleteOrder, {
    screen: 'pos',
    role: roleOf(ctx),
    input: { restaurantId, orderId, tables: s.tables, tableId: table.id, order, printFacts: { restaurant: s.restaurant, gstRate: s.gstRate, user: s.user } },
    after: async (result) => {
      ctx.setOccupiedOpen(false);
      ctx.selectTable(null);
      ctx.clearCart();
      ctx.resetCoupon();
      if (result.via === 'queue') ctx.replaceTablesOffline(result.tables);
      else {
        ctx.replaceTables(withTableEmptied(ctx.now().tables, table.id));
        void ctx.refreshTables();
      }
    },
  });
}

/** Frees a table that has no order on it. */
export async function clearTable(ctx: PosContext): Promise<void> {
  if (refusesRole(ORDER_ACTIONS.clearTable, 'pos', roleOf(ctx))) return;
  const s = ctx.now();
  const table = s.selectedTable;
  const restaurantId = s.restaurantId;
  if (!table || !restaurantId) return;
  const listed = s.tables.find((candidate) => candidate.id === table.id) ?? table;
  await runOrderAction(ORDER_ACTIONS.clearTable, {
    screen: 'pos',
    role: roleOf(ctx),
    input: { restaurantId, table: listed, tables: s.tables },
    after: async (result) => {
      if (result.via === 'local') ctx.replaceTablesOffline(result.tables);
      else {
        ctx.replaceTables(withTableEmptied(ctx.now().tables, table.id));
        void ctx.refreshTables();
      }
      ctx.setOccupiedOpen(false);
      ctx.selectTable(null);
    },
  });
}

/** Where the completion was started: the preview's button (the preview order) or the payment dialog (the selected table). */
export type CompletionSource = 'preview' | 'table';

export async function completeOrder(ctx: PosContext, method: PaymentMethod, source: CompletionSource): Promise<void> {
  const s = ctx.now();
  const restaurantId = s.restaurantId;
  if (!restaurantId) return;
  const fromPreview = source === 'preview';
  const orderId = fromPreview ? s.previewOrder?.id : readCurrentOrderId(s.selectedTable);
  const tableName = fromPreview ? s.previewOrder?.tableName : s.selectedTable?.number;
  if (!orderId) {
    window.alert(ALERT.noActiveOrder);
    return;
  }
  // The preview order takes part only when it is the order being completed.
  const previewOrder = s.previewOrder?.id === orderId ? s.previewOrder : null;
  const table = tableOfOrder(s, orderId);
  await runOrderAction(ORDER_ACTIONS.complete, {
    screen: 'pos',
    role: roleOf(ctx),
    input: { restaurantId, orderId, method, tables: s.tables, tableId: table?.id, shown: previewOrder ?? (s.loadedOrder?.id === orderId ? s.loadedOrder : null) },
    after: async (result) => {
      if (result.via === 'queue') {
        const kept = previewOrder ?? result.order ?? findKeptOrder(orderId, restaurantId);
        const paid: PreviewOrder | null = kept ? { ...completedOrder(kept, method), tableName: kept.tableName ?? tableName } : null;
        ctx.replaceTablesOffline(result.tables);
        await logLocally(paid ?? { status: 'COMPLETED', isFinalBill: true, paymentMethod: method }, s.localOrdersPath);
        ctx.clearCart();
        ctx.resetCoupon();
        ctx.selectTable(null);
        ctx.setPickerOpen(true);
        if (paid) {
          ctx.setPreviewOrder(paid);
          ctx.setPreviewMode('bill');
          ctx.setPreviewOpen(true);
        }
        return;
      }
      const paid: PreviewOrder = { ...result.order, tableName, timestamp: new Date(), isFinalBill: true, paymentMethod: method };
      ctx.setPreviewOrder(paid);
      ctx.clearCart();
      ctx.resetCoupon();
      ctx.selectTable(null);
      // The answer is the paid order: the table it was on is free, and it is no longer open.
      const tables = ctx.now().tables;
      ctx.replaceTables(withTableEmptied(tables, tables.find((listed) => readCurrentOrderId(listed) === orderId)?.id));
      keepOpenOrder(restaurantId, result.order);
      ctx.setPickerOpen(true);
      ctx.setPreviewMode('bill');
      ctx.setPreviewOpen(true);
      await logLocally(paid, s.localOrdersPath);
      void ctx.refreshTables();
    },
  });
}

/** The POS preview as the shared ticket printing reads it: it prints through the host's printer when one is saved. */
function previewTicket(ctx: PosContext): ShownTicket<PreviewOrder> {
  return {
    shown: () => ctx.now().previewOrder,
    setShown: (change) => ctx.setPreviewOrder(change),
    mode: () => ctx.now().previewMode,
    setMode: ctx.setPreviewMode,
    restaurantId: () => ctx.now().restaurantId,
    tableId: () => undefined,
    hostPrint: () => {
      const s = ctx.now();
      return { restaurant: s.restaurant, gstRate: s.gstRate, user: s.user };
    },
  };
}

// Printing is first needed once a ticket is shown: its code loads with the preview, not with the screen.
const ticketPrinting = () => import('../orders/ticketPrinting');

export const printKot = async (ctx: PosContext): Promise<void> => (await ticketPrinting()).printKot(previewTicket(ctx));

export const printBill = async (ctx: PosContext): Promise<void> => (await ticketPrinting()).printBill(previewTicket(ctx));
