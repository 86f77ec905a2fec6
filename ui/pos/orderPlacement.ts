// Placing (or updating) a table's order, and opening its bill or kitchen preview.
import { loadTableOrder } from '../core/orders/keptOrders';
import { ORDER_TEXT, placeOrder as placeTableOrder, refusalMessage } from '../core/orders/lifecycle';
import { errorMessage } from '../core/errors';
import { readCurrentOrderId } from '../core/readers';
import { ALERT, LOG } from './messages';
import { logLocally } from '../orders/orderLog';
import { printCancellation } from '../orders/ticketPrinting';
import { cartLines, dishesTheCartTakesOff, reasonFor } from '../orders/voidReason';
import { linesTakenOff } from '../core/orders/orderLines';
import type { PosContext, PreviewOrder } from './posContext';
import type { PreviewMode } from '../orders/ticketView';

const statusOf = (error: unknown) => (error as { response?: { status?: number } } | null)?.response?.status;

export async function placeOrder(ctx: PosContext): Promise<void> {
  const s = ctx.now();
  const table = s.selectedTable;
  if (!table) {
    window.alert(ALERT.selectTableFirst);
    return;
  }
  const restaurantId = s.restaurantId;
  if (!restaurantId || s.cartLoading) return;
  const voidReason = reasonFor(dishesTheCartTakesOff(s.loadedOrder, s.cart));
  if (voidReason === null) return;
  const takenOff = voidReason && s.loadedOrder ? linesTakenOff(s.loadedOrder, cartLines(s.cart)) : [];
  try {
    const result = await placeTableOrder({
      restaurantId,
      table,
      tables: s.tables,
      cart: s.cart,
      couponCode: s.appliedCoupon || null,
      figures: s.figures,
      loaded: s.loadedOrder,
      previewOrder: s.previewOrder,
      ...(voidReason ? { voidReason } : {}),
    });
    if (voidReason && s.loadedOrder) {
      await printCancellation(s.loadedOrder, takenOff, voidReason, { restaurant: s.restaurant, gstRate: s.gstRate, user: s.user });
    }
    if (result.via === 'queue') {
      const order: PreviewOrder = result.order;
      ctx.setPreviewOrder(order);
      ctx.clearCart();
      ctx.resetCoupon();
      // The new table list runs the cart loader, which fills the cart again from the stored order.
      ctx.replaceTablesOffline(result.tables);
      await logLocally(order, s.localOrdersPath);
      ctx.setPreviewOpen(true);
      ctx.setOccupiedOpen(false);
      return;
    }
    const preview: PreviewOrder = { ...result.order, tableName: table.number, timestamp: new Date(), isDraft: true };
    ctx.setPreviewOrder(preview);
    await logLocally(preview, s.localOrdersPath);
    ctx.clearCart();
    ctx.resetCoupon();
    await ctx.reload('operation');
    ctx.setPreviewOpen(true);
    ctx.setOccupiedOpen(false);
    if (result.merged) window.alert(ORDER_TEXT.merged);
  } catch (error) {
    console.error(LOG.placeFailed, error);
    // A refused right (a void by staff) is the service's to explain.
    window.alert(refusalMessage(error) ?? (statusOf(error) === 403 ? errorMessage(error, ALERT.placeFailed) : ALERT.placeFailed));
  }
}

/** Opens the selected table's order in the preview, from the service or else from this terminal's copies. */
export async function openPreview(ctx: PosContext, mode: PreviewMode): Promise<void> {
  const s = ctx.now();
  const table = s.selectedTable;
  const orderId = readCurrentOrderId(table);
  if (!table || !orderId) return;
  const { order } = await loadTableOrder(orderId, table.id, s.restaurantId, (error) =>
    console.error(LOG.previewFailed, ...(error ? [error] : [])),
  );
  if (!order) {
    window.alert(mode === 'bill' ? ALERT.previewBillFailed : ALERT.previewKotFailed);
    return;
  }
  ctx.setPreviewOrder({ ...order, tableName: table.number, timestamp: new Date(), isDraft: true });
  ctx.setPreviewMode(mode);
  ctx.setPreviewOpen(true);
  ctx.setOccupiedOpen(false);
}
