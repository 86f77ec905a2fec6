// Completing a table's order with a payment method, online or through the queue.
import { completedOrder, completeOrder as completeTableOrder, refusalMessage } from '../core/orders/lifecycle';
import { findKeptOrder } from '../core/orders/keptOrders';
import { readCurrentOrderId } from '../core/readers';
import type { PaymentMethod } from '../core/types';
import { ALERT, CONFIRM, LOG } from './messages';
import { logLocally, tableOfOrder, type PosContext, type PreviewOrder } from './posContext';

/** Where the completion was started: the preview's button (the preview order) or the payment dialog (the selected table). */
export type CompletionSource = 'preview' | 'table';

export async function completeOrder(ctx: PosContext, method: PaymentMethod, source: CompletionSource): Promise<void> {
  const s = ctx.now();
  if (!s.restaurantId) return;
  const fromPreview = source === 'preview';
  const orderId = fromPreview ? s.previewOrder?.id : readCurrentOrderId(s.selectedTable);
  const tableName = fromPreview ? s.previewOrder?.tableName : s.selectedTable?.number;
  if (!orderId) {
    window.alert(ALERT.noActiveOrder);
    return;
  }
  if (!window.confirm(CONFIRM.finalize(method))) return;
  // The preview order takes part only when it is the order being completed.
  const previewOrder = s.previewOrder?.id === orderId ? s.previewOrder : null;
  const table = tableOfOrder(s, orderId);

  try {
    const result = await completeTableOrder(s.restaurantId, orderId, method, s.tables, table?.id);
    if (result.via === 'queue') {
      const kept = previewOrder ?? result.order ?? findKeptOrder(orderId, s.restaurantId);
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
    await logLocally(paid, s.localOrdersPath);
    ctx.clearCart();
    ctx.resetCoupon();
    ctx.selectTable(null);
    ctx.setPickerOpen(true);
    await ctx.reload('operation');
    ctx.setPreviewMode('bill');
    ctx.setPreviewOpen(true);
  } catch (error) {
    console.error(LOG.completeFailed, error);
    window.alert(refusalMessage(error) ?? ALERT.completeFailed);
  }
}
