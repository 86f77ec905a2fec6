// Placing (or updating) a table's order, and opening its bill or kitchen preview.
import { loadTableOrder } from '../core/orders/keptOrders';
import { ORDER_TEXT, placeOrder as placeTableOrder, refusalMessage, withTableOccupied } from '../core/orders/lifecycle';
import { errorMessage } from '../core/errors';
import { readCurrentOrderId } from '../core/readers';
import type { Order } from '../core/types';
import { ALERT, LOG } from './messages';
import { logLocally } from '../orders/orderLog';
import { printCancellation } from '../orders/ticketPrinting';
import { cartLines, dishesTheCartTakesOff, reasonFor } from '../orders/voidReason';
import { linesTakenOff } from '../core/orders/orderLines';
import { keepOpenOrder } from './answeredOrders';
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
    ctx.clearCart();
    ctx.resetCoupon();
    // The answer is the order: its table is occupied by it, and nothing else changed here.
    ctx.replaceTables(withTableOccupied(ctx.now().tables, table.id, result.order.id), result.order);
    keepOpenOrder(restaurantId, result.order);
    ctx.setPreviewOpen(true);
    ctx.setOccupiedOpen(false);
    await logLocally(preview, s.localOrdersPath);
    if (result.merged) window.alert(ORDER_TEXT.merged);
    void ctx.refreshTables();
  } catch (error) {
    console.error(LOG.placeFailed, error);
    // A refused right (a void by staff) is the service's to explain.
    window.alert(refusalMessage(error) ?? (statusOf(error) === 403 ? errorMessage(error, ALERT.placeFailed) : ALERT.placeFailed));
  }
}

/**
 * Opens the selected table's order in the preview: at once from the version the cart shows, then with the
 * service's version when it comes; without one on screen, from the service or else this terminal's copies.
 */
export async function openPreview(ctx: PosContext, mode: PreviewMode): Promise<void> {
  const s = ctx.now();
  const table = s.selectedTable;
  const orderId = readCurrentOrderId(table);
  if (!table || !orderId) return;
  const shown = s.loadedOrder?.id === orderId && !s.cartLoading ? s.loadedOrder : null;
  const show = (order: Order) => ({ ...order, tableName: table.number, timestamp: new Date(), isDraft: true });
  if (shown) {
    ctx.setPreviewOrder(show(shown));
    ctx.setPreviewMode(mode);
    ctx.setPreviewOpen(true);
    ctx.setOccupiedOpen(false);
  }
  const { order } = await loadTableOrder(orderId, table.id, s.restaurantId, (error) =>
    console.error(LOG.previewFailed, ...(error ? [error] : [])),
  );
  if (shown) {
    // The service's figures replace the shown ones while that order is still in the preview.
    if (order) ctx.setPreviewOrder((current) => (current?.id === orderId && current.status === shown.status ? show(order) : current));
    return;
  }
  if (!order) {
    window.alert(mode === 'bill' ? ALERT.previewBillFailed : ALERT.previewKotFailed);
    return;
  }
  ctx.setPreviewOrder(show(order));
  ctx.setPreviewMode(mode);
  ctx.setPreviewOpen(true);
  ctx.setOccupiedOpen(false);
}
