// What the order operations read from the POS screen and what they may change on it.
import { readCurrentOrderId } from '../core/readers';
import type { CartLine } from '../core/store';
import type { Order, Restaurant, Table, User } from '../core/types';
import type { CartFigures } from './pricing';
import type { PreviewMode } from '../orders/ticketView';
import type { LoadReason } from './usePosData';

/** The order shown in the POS ticket preview, with the fields the client adds for display. */
export type PreviewOrder = Order & { tableName?: string | number; timestamp?: Date | string };

export interface PosSnapshot {
  user: User | null;
  restaurantId: string | null;
  restaurant: Restaurant | null;
  gstRate: number;
  tables: Table[];
  selectedTable: Table | null;
  cart: CartLine[];
  appliedCoupon: string;
  figures: CartFigures;
  previewOrder: PreviewOrder | null;
  previewMode: PreviewMode;
  localOrdersPath: string | null;
  /** The version of the selected table's order the cart was loaded from (null: none, or not known). */
  loadedOrder: Order | null;
  /** True while the selected table's order is loading: the cart is empty and cannot be placed. */
  cartLoading: boolean;
}

export interface PosEffects {
  setPreviewOrder: (change: PreviewOrder | null | ((current: PreviewOrder | null) => PreviewOrder | null)) => void;
  setPreviewMode: (mode: PreviewMode) => void;
  setPreviewOpen: (open: boolean) => void;
  setOccupiedOpen: (open: boolean) => void;
  setTransferOpen: (open: boolean) => void;
  setPaymentOpen: (open: boolean) => void;
  setPickerOpen: (open: boolean) => void;
  selectTable: (tableId: string | null) => void;
  replaceTablesOffline: (tables: Table[]) => void;
  /** Shows the table list as an answer of the service changed it, with the order it answered. */
  replaceTables: (tables: Table[], answered?: Order) => void;
  /** Loads the table list again behind the screen, for what other terminals changed. */
  refreshTables: () => Promise<void>;
  reload: (reason?: LoadReason) => Promise<void>;
  clearCart: () => void;
  resetCoupon: () => void;
}

/** The screen as it is right now (read again after every await) and what may be changed on it. */
export interface PosContext extends PosEffects {
  now: () => PosSnapshot;
}

/** The table that holds this order, else the selected one. */
export function tableOfOrder(snapshot: PosSnapshot, orderId: string): Table | null {
  return snapshot.tables.find((table) => readCurrentOrderId(table) === orderId) ?? snapshot.selectedTable;
}
