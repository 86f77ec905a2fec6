// Keeps the cart in step with the selected table: its order's lines (and coupon), or nothing. While the
// table's order loads, the cart is empty and marked loading, so nothing of the previous table can be placed
// on this one; dishes tapped meanwhile join the order's lines when it lands. The version loaded is kept as the
// base of the next change.
import { useEffect, useRef, useState } from 'react';
import { loadTableOrder, withUndeliveredMarks } from '../core/orders/keptOrders';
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
  /** The cart as it is now, read when a load lands so that nothing tapped meanwhile is lost (absent: empty). */
  currentLines?: () => CartLine[];
  resetCoupon: () => void;
  restoreCoupon: (order: Order) => void;
}

export interface CartLoad {
  loading: boolean;
  /** The order version the cart holds (null: the table has no order, or it could not be found). */
  loaded: Order | null;
}

/** The order's lines with dishes added on top: a dish it has grows by the quantity added, a new one is appended. */
export function withLinesAdded(lines: CartLine[], added: readonly CartLine[]): CartLine[] {
  const merged = lines.map((line) => ({ ...line }));
  for (const extra of added) {
    const same = merged.find((line) => line.id === extra.id);
    if (same) same.quantity += extra.quantity;
    else merged.push({ ...extra });
  }
  return merged;
}

const NOTHING_TAPPED = (): CartLine[] => [];

export function useCartLoader(deps: CartLoaderDeps): CartLoad {
  const { restaurantId, selectedTableId, tables, setOrder, clearOrder, resetCoupon, restoreCoupon } = deps;
  const currentLines = deps.currentLines ?? NOTHING_TAPPED;
  const lastTableId = useRef<string | null | undefined>(undefined);
  const latest = useRef(0);
  // The selected table's status and order as last acted on.
  const lastSeen = useRef('');
  const [state, setState] = useState<CartLoad>({ loading: false, loaded: null });

  useEffect(() => {
    const tableChanged = lastTableId.current !== selectedTableId;
    lastTableId.current = selectedTableId;
    if (!tableChanged && tables.reason === 'category') return;
    const listed = selectedTableId ? tables.list.find((candidate) => candidate.id === selectedTableId) : undefined;
    const seen = listed ? `${listed.status}|${readCurrentOrderId(listed) ?? ''}` : '';
    const seenBefore = lastSeen.current;
    lastSeen.current = seen;
    if (!tableChanged && tables.reason === 'refresh' && seen === seenBefore) return;
    const run = ++latest.current;
    const current = () => run === latest.current;
    const empty = () => {
      clearOrder();
      resetCoupon();
      setState({ loading: false, loaded: null });
    };
    const show = (order: Order, lines: CartLine[]) => {
      setOrder(lines);
      restoreCoupon(order);
      setState({ loading: false, loaded: order });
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

    // The service has just answered with this version: nothing to read again.
    if (tables.answered?.id === orderId) {
      const order = withUndeliveredMarks(tables.answered);
      show(order, cartFromServiceOrder(order));
      return;
    }
    clearOrder();
    setState({ loading: true, loaded: null });
    void loadTableOrder(orderId, table.id, restaurantId, (error) => console.error(LOG.cartFetchFailed, ...(error ? [error] : []))).then(
      ({ order, from }) => {
        if (!current()) return;
        // The cart was emptied when the load began: whatever it holds now was tapped while it loaded.
        const tapped = currentLines();
        if (order) {
          show(order, withLinesAdded(from === 'service' ? cartFromServiceOrder(order) : cartFromStoredOrder(order), tapped));
        } else if (tapped.length === 0) {
          empty();
        } else {
          resetCoupon();
          setState({ loading: false, loaded: null });
        }
      },
    );
  }, [restaurantId, selectedTableId, tables, setOrder, clearOrder, currentLines, resetCoupon, restoreCoupon]);

  return state;
}
