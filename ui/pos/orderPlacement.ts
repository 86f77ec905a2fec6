// Placing (or updating) a table's order, and opening its bill or kitchen preview.
import { orderApi } from '../core/api';
import { newId } from '../core/ids';
import { isOffline } from '../core/isOnline';
import {
  enqueueCreateOrder,
  makeEntry,
  notifyOfflineChange,
  readQueue,
  removeOfflineOrders,
  saveOfflineOrder,
  writeQueue,
} from '../core/offline';
import { readCurrentOrderId } from '../core/readers';
import { ALERT, LOG } from './messages';
import { buildOfflineOrder, offlineCreatePayload, placeRequest } from './offlineOrder';
import { logLocally, withTableOccupied, type PosContext, type PreviewOrder } from './posContext';
import { settleQueueFirst } from './settleQueue';
import type { PreviewMode } from './ticketFigures';
import { findKeptOrder } from './useCartLoader';

export async function placeOrder(ctx: PosContext): Promise<void> {
  const s = ctx.now();
  const table = s.selectedTable;
  if (!table) {
    window.alert(ALERT.selectTableFirst);
    return;
  }
  const restaurantId = s.restaurantId;
  if (!restaurantId) return;
  const couponCode = s.appliedCoupon || null;
  const request = placeRequest(restaurantId, table.id, s.cart, couponCode);

  if (isOffline()) {
    const orderId = readCurrentOrderId(table);
    const previous: PreviewOrder | undefined = orderId
      ? findKeptOrder(orderId, restaurantId) ?? (s.previewOrder?.id === orderId ? s.previewOrder : undefined)
      : undefined;
    const order: PreviewOrder = buildOfflineOrder({
      table,
      restaurantId,
      cart: s.cart,
      couponCode,
      figures: s.figures,
      previousLines: previous?.items,
      now: new Date(),
      newId,
      random: Math.random,
    });
    saveOfflineOrder(order);
    const payload = offlineCreatePayload(request, order.id, orderId, readQueue());
    if (payload.id) {
      enqueueCreateOrder({ ...payload, id: payload.id });
    } else {
      // Always its own entry: the create rule matches entries by id, and this one has none.
      writeQueue([...readQueue(), makeEntry('CREATE_ORDER', payload)]);
      notifyOfflineChange();
    }
    ctx.setPreviewOrder(order);
    ctx.clearCart();
    ctx.resetCoupon();
    // The new table list runs the cart loader, which fills the cart again from the stored order.
    ctx.replaceTablesOffline(withTableOccupied(s.tables, table.id, order.id));
    await logLocally(order, s.localOrdersPath);
    ctx.setPreviewOpen(true);
    ctx.setOccupiedOpen(false);
    return;
  }

  try {
    await settleQueueFirst();
    const { data: created } = await orderApi.create(request);
    const { data: order } = await orderApi.findOne(created.id);
    // The service holds the current version now; an older offline copy must not be shown or re-sent.
    removeOfflineOrders(created.id, readCurrentOrderId(table) ?? undefined);
    const preview: PreviewOrder = { ...order, tableName: table.number, timestamp: new Date(), isDraft: true };
    ctx.setPreviewOrder(preview);
    await logLocally(preview, s.localOrdersPath);
    ctx.clearCart();
    ctx.resetCoupon();
    await ctx.reload('operation');
    ctx.setPreviewOpen(true);
    ctx.setOccupiedOpen(false);
  } catch (error) {
    console.error(LOG.placeFailed, error);
    window.alert(ALERT.placeFailed);
  }
}

/** Opens the selected table's order in the preview, from the service or else from this terminal's copies. */
export async function openPreview(ctx: PosContext, mode: PreviewMode): Promise<void> {
  const s = ctx.now();
  const table = s.selectedTable;
  const orderId = readCurrentOrderId(table);
  if (!table || !orderId) return;
  let order: PreviewOrder | undefined;
  if (!isOffline()) {
    try {
      order = (await orderApi.findOne(orderId)).data;
    } catch (error) {
      console.error(LOG.previewFailed, error);
    }
  } else {
    console.error(LOG.previewFailed);
  }
  order ??= findKeptOrder(orderId, s.restaurantId);
  if (!order) {
    window.alert(mode === 'bill' ? ALERT.previewBillFailed : ALERT.previewKotFailed);
    return;
  }
  ctx.setPreviewOrder({ ...order, tableName: table.number, timestamp: new Date(), isDraft: true });
  ctx.setPreviewMode(mode);
  ctx.setPreviewOpen(true);
  ctx.setOccupiedOpen(false);
}
