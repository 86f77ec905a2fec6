// Moving a table's order, deleting it, and clearing a table.
import {
  clearTable as clearTableOnService,
  deleteOrder,
  refusalMessage,
  transferOrder,
} from '../core/orders/lifecycle';
import { readCurrentOrderId } from '../core/readers';
import { ALERT, CONFIRM, LOG } from './messages';
import type { PosContext } from './posContext';

const isStaff = (ctx: PosContext) => ctx.now().user?.role === 'STAFF';

export async function transferTable(ctx: PosContext, newTableId: string): Promise<void> {
  const table = ctx.now().selectedTable;
  const orderId = readCurrentOrderId(table);
  if (!table || !orderId) return;
  try {
    if ((await transferOrder(orderId, table.id, newTableId)) === 'offline') {
      window.alert(ALERT.transferOffline);
      return;
    }
    ctx.setTransferOpen(false);
    ctx.setOccupiedOpen(false);
    ctx.selectTable(newTableId);
    await ctx.reload('operation');
    window.alert(ALERT.transferred);
  } catch (error) {
    console.error(LOG.transferFailed, error);
    window.alert(refusalMessage(error) ?? ALERT.transferFailed);
  }
}

export async function deleteOrderAndClearTable(ctx: PosContext): Promise<void> {
  if (isStaff(ctx)) {
    window.alert(ALERT.staffCannotDelete);
    return;
  }
  const s = ctx.now();
  const table = s.selectedTable;
  if (!table || !s.restaurantId) return;
  const orderId = readCurrentOrderId(table);
  if (!orderId) {
    await clearTable(ctx);
    return;
  }
  if (!window.confirm(CONFIRM.deleteOrder)) return;
  try {
    const result = await deleteOrder(s.restaurantId, orderId, s.tables, table.id);
    ctx.setOccupiedOpen(false);
    ctx.selectTable(null);
    ctx.clearCart();
    ctx.resetCoupon();
    if (result.via === 'queue') {
      ctx.replaceTablesOffline(result.tables);
      window.alert(ALERT.deletedOffline);
      return;
    }
    await ctx.reload('operation');
    window.alert(ALERT.deleted);
  } catch (error) {
    console.error(LOG.deleteFailed, error);
    window.alert(refusalMessage(error) ?? ALERT.deleteFailed);
  }
}

/** Frees a table that has no order on it. */
export async function clearTable(ctx: PosContext): Promise<void> {
  if (isStaff(ctx)) {
    window.alert(ALERT.staffCannotClear);
    return;
  }
  const s = ctx.now();
  const table = s.selectedTable;
  if (!table || !s.restaurantId) return;
  const listed = s.tables.find((candidate) => candidate.id === table.id) ?? table;
  try {
    const result = await clearTableOnService(s.restaurantId, listed, s.tables);
    if (result.via === 'local') {
      ctx.replaceTablesOffline(result.tables);
      ctx.setOccupiedOpen(false);
      ctx.selectTable(null);
      window.alert(ALERT.clearedOffline);
      return;
    }
    await ctx.reload('operation');
    ctx.setOccupiedOpen(false);
    ctx.selectTable(null);
    window.alert(ALERT.cleared);
  } catch (error) {
    console.error(LOG.clearFailed, error);
    window.alert(refusalMessage(error) ?? ALERT.clearFailed);
  }
}
