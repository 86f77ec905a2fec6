// Records exchanged with the cloud service. Ids are strings; money is a number of rupees
// (readers also accept decimal strings, see readers.ts). Several fields arrive in two spellings.

export type Money = number | string;

export type OrderStatus = 'PENDING' | 'COMPLETED';
export type TableStatus = 'EMPTY' | 'OCCUPIED';
export type Role = 'ADMIN' | 'STAFF' | 'SUPER_ADMIN';
export type PaymentMethod = 'CASH' | 'UPI' | 'CARD';
export type Timeframe = 'today' | '7days' | '30days' | 'month' | 'year' | 'custom';

export interface OrderItem {
  id: string;
  menuItemId?: string;
  menuItem?: { name?: string; category?: { name?: string } | null; image?: string } | null;
  menu_item?: { name?: string } | null;
  name?: string;
  menuItemName?: string;
  price: Money;
  quantity: number | string;
  kotPrintedQuantity?: number;
  [extra: string]: unknown;
}

export interface Order {
  id: string;
  restaurantId?: string;
  tableId?: string;
  table?: { number?: string | number; [extra: string]: unknown } | null;
  tableNumber?: string | number;
  tableName?: string | number;
  status?: OrderStatus | string;
  items?: OrderItem[];
  couponCode?: string | null;
  totalAmount?: Money;
  total_amount?: Money;
  discountAmount?: Money;
  discount_amount?: Money;
  taxAmount?: Money;
  tax_amount?: Money;
  finalAmount?: Money;
  final_amount?: Money;
  /** The GST halves and the rupee round-off, as the service stored them when it priced the order. */
  cgstAmount?: Money;
  sgstAmount?: Money;
  roundOffAmount?: Money;
  billNumber?: string | number | null;
  bill_number?: string | number | null;
  paymentMethod?: PaymentMethod | string | null;
  payment_method?: PaymentMethod | string | null;
  createdAt?: string;
  created_at?: string;
  /** Orders inside RestaurantAnalytics may carry the creation time here. */
  time?: string;
  updatedAt?: string;
  isDraft?: boolean;
  isFinalBill?: boolean;
  timestamp?: Date | string;
  /** The service's version counter: 1 when created, one more on every change. */
  revision?: number;
  /** The order's table was deleted while the order was open: it must be moved to a table. */
  needsTable?: boolean;
  [extra: string]: unknown;
}

export interface Category {
  id: string;
  name: string;
  restaurantId?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface MenuItem {
  id: string;
  name: string;
  price: number;
  categoryId?: string;
  category?: { id?: string; name?: string } | null;
  image?: string;
  description?: string;
  isAvailable?: boolean;
  restaurantId?: string;
  createdAt?: string;
  updatedAt?: string;
  [extra: string]: unknown;
}

export interface Table {
  id: string;
  number: string | number;
  capacity?: number;
  status?: TableStatus | string;
  currentOrderId?: string | null;
  current_order_id?: string | null;
  restaurantId?: string;
  createdAt?: string;
  created_at?: string;
  updatedAt?: string;
  [extra: string]: unknown;
}

export interface Coupon {
  id: string;
  code: string;
  discountPercentage: number | string;
  isActive?: boolean;
  restaurantId?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface User {
  id: string;
  name?: string;
  email?: string;
  role?: Role | string;
  restaurantId?: string | null;
  [extra: string]: unknown;
}

export interface Restaurant {
  id: string;
  name?: string;
  address?: string;
  phone?: string;
  gstNumber?: string;
  gst_number?: string;
  gstPercentage?: number | string | null;
  gst_percentage?: number | string | null;
  /** The payee address printed bills and the screen offer for UPI payment; null when none. */
  upiId?: string | null;
  /** How bill figures are rounded: "NONE" (absent), "PAISA" or "RUPEE". */
  roundingMode?: string | null;
  /** Staff may take off dishes the kitchen already has (with a reason). */
  staffMayVoid?: boolean;
  /** Notes a cart line takes with one touch ("Less spicy", "Jain"). */
  quickNotes?: string[];
  /** The part of the restaurant's staff logins that names it ("cashier.<shortCode>@..."); absent from older services. */
  shortCode?: string | null;
  users?: User[];
  [extra: string]: unknown;
}

export interface RestaurantAnalytics {
  todayRevenue: number;
  todayOrders: number;
  totalTables: number;
  recentOrders: Order[];
}

/** The completed sales of the days just before a period, as many as the period has: the base of growth figures. */
export interface PreviousPeriod {
  startDate: string;
  endDate: string;
  totalRevenue: number;
  totalOrders: number;
}

export interface DetailedAnalytics {
  overview: { totalRevenue: number; totalOrders: number; newCustomers: number; avgOrderValue: number };
  /** Absent from older services: then no growth is shown. */
  previousPeriod?: PreviousPeriod;
  salesData: { name: string; total: number }[];
  categoryData: { name: string; value: number }[];
  recentOrders: Order[];
  /** Present when the period holds more orders than this answer: asked again with it, the next ones. */
  nextCursor?: string | null;
}

/** One business day's closing figures (sums over its completed orders, rupees with two decimals). */
export interface DayEndReport {
  date: string;
  firstBillNumber: number | null;
  lastBillNumber: number | null;
  completedOrders: number;
  openOrders: number;
  grossAmount: number;
  discountAmount: number;
  taxableAmount: number;
  cgstAmount: number;
  sgstAmount: number;
  taxAmount: number;
  roundOffAmount: number;
  netAmount: number;
  byPaymentMethod: { method: string; count: number; amount: number }[];
  byCategory: { category: string; quantity: number; amount: number }[];
  generatedAt: string;
}

export interface ExplorerAnalytics {
  calendarData: { day: string; revenue: number; orders: number }[];
  yearlyData: { name: string; total: number }[];
  /** `activeUsers`: the restaurant's users who signed in within 30 days (absent from older services). */
  stats: { totalRevenue: number; activeUsers?: number };
}

export interface GlobalAnalytics {
  overview: { totalRevenue: number; totalOrders: number };
  /** The same number of days before this month's (absent from older services). */
  previousPeriod?: PreviousPeriod;
  restaurantBreakdown: { id: string; name: string; totalRevenue: number; orderCount: number }[];
}

export interface PlatformAsset {
  signature?: string;
  url?: string;
}

export interface UpdaterConfig {
  version?: string;
  notes?: string;
  signature?: string;
  url?: string;
  platforms?: {
    'windows-x86_64'?: PlatformAsset;
    'windows-x86_64-nsis'?: PlatformAsset;
    'windows-x86_64-msi'?: PlatformAsset;
    win64?: PlatformAsset;
    [target: string]: PlatformAsset | undefined;
  };
}

export interface DownloadExeConfig {
  url?: string;
  directUrl?: string;
  filename?: string;
  version?: string;
  sizeFormatted?: string;
  updatedAt?: string;
}

export interface SystemSettings {
  supportNumber?: string;
  updaterConfig?: UpdaterConfig;
  downloadExeConfig?: DownloadExeConfig;
}

/** The thirteen kinds of queued offline change. */
export const SYNC_ENTRY_TYPES = [
  'CREATE_TABLE',
  'DELETE_TABLE',
  'CREATE_ORDER',
  'COMPLETE_PAYMENT',
  'CREATE_CATEGORY',
  'DELETE_CATEGORY',
  'CREATE_MENU_ITEM',
  'UPDATE_MENU_ITEM',
  'DELETE_MENU_ITEM',
  'CREATE_COUPON',
  'DELETE_COUPON',
  'DELETE_ORDER',
  'MARK_KOT_PRINTED',
] as const;

export type SyncEntryType = (typeof SYNC_ENTRY_TYPES)[number];


/** What every queued offline change carries besides its kind and payload. */
interface SyncEntryFields {
  id: string;
  timestamp: string;
  /** Order changes: the version the change was made on (lines and service revision, null until known). */
  base?: OrderBase;
  /** Idempotency key fixed when the change was queued; the keys of its merged re-sends derive from it. */
  key?: string;
  /** Idempotency key of the next send: `key`, or one derived from it for a merge; a repeat is applied once. */
  changeId?: string;
  /** The restaurant and user whose session queued it: replayed only under a session of that restaurant. */
  owner?: { restaurantId: string; userId?: string };
  /** A kitchen mark whose ticket is being printed: not sent before this time (ms since 1970) unless released. */
  holdUntil?: number;
  /** Set before the first send: the service may hold this change, so its payload is never rewritten. */
  sent?: boolean;
}

/** The payload of each kind of queued change; `id` names the record the change is about. */
export interface SyncPayloads {
  CREATE_TABLE: CreateTablePayload;
  DELETE_TABLE: IdPayload;
  CREATE_ORDER: CreateOrderPayload;
  COMPLETE_PAYMENT: CompletePaymentPayload;
  CREATE_CATEGORY: CreateCategoryPayload;
  DELETE_CATEGORY: IdPayload;
  CREATE_MENU_ITEM: CreateMenuItemPayload;
  UPDATE_MENU_ITEM: UpdateMenuItemPayload;
  DELETE_MENU_ITEM: IdPayload;
  CREATE_COUPON: CreateCouponPayload;
  DELETE_COUPON: IdPayload;
  DELETE_ORDER: DeleteOrderPayload;
  MARK_KOT_PRINTED: MarkKotPrintedPayload;
}

/** A queued change of one kind. */
export type SyncEntryOf<T extends SyncEntryType> = SyncEntryFields & { type: T; payload: SyncPayloads[T] };

/** One queued offline change, told apart by its `type`. */
export type SyncQueueEntry = { [T in SyncEntryType]: SyncEntryOf<T> }[SyncEntryType];

/** The payload of any queued change. */
export type SyncPayload = SyncQueueEntry['payload'];

/** The version of an order a change was made on: its lines per menu item and its revision on the service. */
export interface OrderBase {
  revision: number | null;
  items: { menuItemId: string; quantity: number }[];
  /** What the kitchen had printed of that version, per menu item (absent on older entries). */
  printed?: { menuItemId: string; quantity: number }[];
}

/** Payload shapes of the entry types. */
export interface CreateTablePayload {
  id: string;
  number: string | number;
  capacity: number;
  restaurantId: string;
  status: 'EMPTY';
}
export interface OrderLinePayload {
  menuItemId: string;
  quantity: number;
  price: number;
  /** Kept by the service when the menu item has been deleted meanwhile. */
  name?: string;
  category?: string;
}
export interface CreateOrderPayload {
  id: string;
  restaurantId: string;
  tableId: string;
  items: OrderLinePayload[];
  couponCode: string | null;
  /** A new order: when the terminal took it (the service prices its coupon as it was then). */
  takenAt?: string;
  /** Why dishes the kitchen already has are taken off (the service refuses such a change without one). */
  voidReason?: string;
}
export interface CompletePaymentPayload {
  id: string;
  paymentMethod?: PaymentMethod | string;
  /** What was collected, in rupees; the service refuses it when the bill differs. */
  amount?: number;
  /** The order's revision the payment was taken on, when known. */
  revision?: number;
}
export interface CreateCategoryPayload {
  id: string;
  name: string;
  restaurantId: string;
}
export interface MenuItemFields {
  name: string;
  price: number;
  categoryId: string;
  image: string;
  /** Absent when editing an item whose availability is not known: the service keeps what it has. */
  isAvailable?: boolean;
}
export interface CreateMenuItemPayload extends MenuItemFields {
  id: string;
  restaurantId: string;
}
export interface UpdateMenuItemPayload extends MenuItemFields {
  id: string;
}
export interface CreateCouponPayload {
  id: string;
  code: string;
  discountPercentage: number;
  restaurantId: string;
}
export interface IdPayload {
  id: string;
}
/** An order cancelled; one with dishes the kitchen already has needs the reason. */
export interface DeleteOrderPayload extends IdPayload {
  voidReason?: string;
}
/** A kitchen ticket was printed for the order; `items`: what it covered per menu item (absent: everything). */
export interface MarkKotPrintedPayload {
  id: string;
  items?: { menuItemId: string; quantity: number }[];
  /**
   * What the order as shown had printed before this ticket: the ticket itself printed `items` minus this.
   * Present only until the mark is first sent, when `items` are moved onto the service's printed counts.
   */
  printedBefore?: { menuItemId: string; quantity: number }[];
}

/** Body of a successful sign-in. */
export interface LoginResponse {
  user?: User;
  access_token?: string;
  token?: string;
}
