// Keeps the cart in step with the selected table: its order's lines (and coupon), or nothing.
import { useEffect, useRef } from 'react';
import { orderApi } from '../core/api';
import { isOffline } from '../core/isOnline';
import { findOfflineOrder, readCacheList } from '../core/offline';
import { readCurrentOrderId } from '../core/readers';
import type { CartLine } from '../core/store';
import type { Order } from '../core/types';
import { cartFromServiceOrder, cartFromStoredOrder } from './cartFromOrder';
import { LOG } from './messages';
import type { TableList } from './usePosData';

export interface CartLoaderDeps {
  restaurantId: string | null | undefined;
  selectedTableId: string | null;
  tables: TableList;
  setOrder: (lines: CartLine[]) => void;
  clearOrder: () => void;
  resetCoupon: () => void;
  restoreCoupon: (order: Order) => void;
}

/** The order with this id kept on this terminal: the offline order store, then the active-orders cache. */
export function findKeptOrder(orderId: string, restaurantId: string | null | undefined): Order | undefined {
  return (
    findOfflineOrder(orderId) ??
    (restaurantId ? readCacheList<Order>('active_orders', restaurantId).find((order) => order.id === orderId) : undefined)
  );
}

export function useCartLoader(deps: CartLoaderDeps): void {
  const { restaurantId, selectedTableId, tables, setOrder, clearOrder, resetCoupon, restoreCoupon } = deps;
  const lastTableId = useRef<string | null | undefined>(undefined);
  const latest = useRef(0);

  useEffect(() => {
    const tableChanged = lastTableId.current !== selectedTableId;
    lastTableId.current = selectedTableId;
    if (!tableChanged && tables.reason === 'category') return;
    const run = ++latest.current;
    const current = () => run === latest.current;
    const empty = () => {
      clearOrder();
      resetCoupon();
    };

    if (!selectedTableId || tables.list.length === 0) {
      empty();
      return;
    }
    const table = tables.list.find((candidate) => candidate.id === selectedTableId);
    if (!table) return;
    const orderId = readCurrentOrderId(table);
    if (table.status !== 'OCCUPIED' || !orderId) {
      empty();
      return;
    }

    void (async () => {
      if (!isOffline()) {
        try {
          const { data } = await orderApi.findOne(orderId);
          if (!current()) return;
          if (data?.items) {
            setOrder(cartFromServiceOrder(data));
            restoreCoupon(data);
          }
          return;
        } catch (error) {
          if (!current()) return;
          console.error(LOG.cartFetchFailed, error);
        }
      } else {
        console.error(LOG.cartFetchFailed);
      }
      const kept = findKeptOrder(orderId, restaurantId);
      if (kept?.items) {
        setOrder(cartFromStoredOrder(kept));
        restoreCoupon(kept);
      } else {
        empty();
      }
    })();
  }, [restaurantId, selectedTableId, tables, setOrder, clearOrder, resetCoupon, restoreCoupon]);
}
