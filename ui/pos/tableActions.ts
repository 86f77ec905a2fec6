// Moving a table's order, deleting it, and clearing a table.
import { orderApi, tableApi } from '../core/api';
import { isOffline } from '../core/isOnline';
import { enqueueDeleteOrder, removeOfflineOrders } from '../core/offline';
import { readCurrentOrderId } from '../core/readers';
import { ALERT, CONFIRM, LOG } from './messages';
import { withTableEmptied, type PosContext } from './posContext';
import { settleQueueFirst } from './settleQueue';

const isStaff = (ctx: PosContext) => ctx.now().user?.role === 'STAFF';

export async function transferTable(ctx: PosContext, newTableId: string): Promise<void> {
  const table = ctx.now().selectedTable;
  const orderId = readCurrentOrderId(table);
  if (!table || !orderId) return;
  if (isOffline()) {
    window.alert(ALERT.transferOffline);
    return;
  }
  try {
    await settleQueueFirst();
    await orderApi.transferTable(orderId, { newTableId });
    ctx.setTransferOpen(false);
    ctx.setOccupiedOpen(false);
    ctx.selectTable(newTableId);
    await ctx.reload('operation');
    window.alert(ALERT.transferred);
  } catch (error) {
    console.error(LOG.transferFailed, error);
    window.alert(ALERT.transferFailed);
  }
}

export async function deleteOrderAndClearTable(ctx: PosContext): Promise<void> {
  if (isStaff(ctx)) {
    window.alert(ALERT.staffCannotDelete);
    return;
  }
  const s = ctx.now();
  const table = s.selectedTable;
  if (!table) return;
  const orderId = readCurrentOrderId(table);
  if (!orderId) {
    await clearTable(ctx);
    return;
  }
  if (!window.confirm(CONFIRM.deleteOrder)) return;

  if (isOffline()) {
    enqueueDeleteOrder({ id: orderId });
    ctx.replaceTablesOffline(withTableEmptied(s.tables, table.id));
    ctx.setOccupiedOpen(false);
    ctx.selectTable(null);
    ctx.clearCart();
    ctx.resetCoupon();
    window.alert(ALERT.deletedOffline);
    return;
  }
  try {
    await settleQueueFirst();
    await orderApi.remove(orderId);
    removeOfflineOrders(orderId);
    ctx.setOccupiedOpen(false);
    ctx.selectTable(null);
    ctx.clearCart();
    ctx.resetCoupon();
    await ctx.reload('operation');
    window.alert(ALERT.deleted);
  } catch (error) {
    console.error(LOG.deleteFailed, error);
    window.alert(ALERT.deleteFailed);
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
  if (!table) return;
  if (isOffline()) {
    ctx.replaceTablesOffline(withTableEmptied(s.tables, table.id));
    ctx.setOccupiedOpen(false);
    ctx.selectTable(null);
    window.alert(ALERT.clearedOffline);
    return;
  }
  try {
    const listed = s.tables.find((candidate) => candidate.id === table.id);
    if (listed) {
      await tableApi.update(listed.id, { number: listed.number, capacity: listed.capacity, status: 'EMPTY', currentOrderId: null });
    }
    await ctx.reload('operation');
    ctx.setOccupiedOpen(false);
    ctx.selectTable(null);
    window.alert(ALERT.cleared);
  } catch (error) {
    console.error(LOG.clearFailed, error);
    window.alert(ALERT.clearFailed);
  }
}
