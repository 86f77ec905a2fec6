// The cloud service client: one client instance (`api`, axios-shaped) and the eight operation groups.
// Every operation answers the response; screens read `.data`.
import type { AxiosError, AxiosResponse, InternalAxiosRequestConfig } from 'axios';
import { createHttpClient } from './http';
import { usePOSStore } from './store';
import { readToken } from './storageKeys';
import type {
  Category,
  Coupon,
  DayEndReport,
  DetailedAnalytics,
  ExplorerAnalytics,
  GlobalAnalytics,
  LoginResponse,
  MenuItem,
  Order,
  Restaurant,
  RestaurantAnalytics,
  SystemSettings,
  Table,
  Timeframe,
  User,
} from './types';

const DEFAULT_HOST_API = 'http://127.0.0.1:8080/api';

/** "/api" on the serving origin when the page came over http(s); the build's absolute setting inside the host. */
export function resolveApiBaseUrl(
  protocol: string = typeof window !== 'undefined' ? window.location.protocol : '',
  configured: string | undefined = import.meta.env.VITE_API_BASE_URL,
): string {
  if (protocol === 'http:' || protocol === 'https:') return '/api';
  return configured || DEFAULT_HOST_API;
}

/** Query string of the defined values, each percent-encoded; absent (undefined or null) values are left out. */
export function encodeQuery(params: Record<string, unknown> | undefined): string {
  if (!params) return '';
  return Object.entries(params)
    .filter(([, value]) => value !== undefined && value !== null)
    .map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`)
    .join('&');
}

export const api = createHttpClient({
  baseURL: resolveApiBaseUrl(),
  headers: { 'Content-Type': 'application/json' },
  paramsSerializer: { serialize: (params) => encodeQuery(params) },
});

/** Adds "Authorization: Bearer <token>" when a non-empty token is stored. */
export function attachToken(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
  const token = readToken();
  if (token) config.headers.set('Authorization', `Bearer ${token}`);
  return config;
}

/** On a 401: ends the session and, unless already on the login route, goes to "/#/login". Always rethrows. */
export function handleResponseError(error: AxiosError): Promise<never> {
  if (error?.response?.status === 401) {
    usePOSStore.getState().logout();
    const hash = window.location.hash;
    if (!hash.startsWith('#/login')) window.location.href = '/#/login';
  }
  return Promise.reject(error);
}

api.interceptors.request.use(attachToken);
api.interceptors.response.use((response) => response, handleResponseError);

type Reply<T> = Promise<AxiosResponse<T>>;
const path = (...parts: string[]) => '/' + parts.map(encodeURIComponent).join('/');

export const authApi = {
  login: (credentials: { email: string; password: string }): Reply<LoginResponse> =>
    api.post('/auth/login', credentials),
};

export const couponApi = {
  findAll: (restaurantId: string): Reply<Coupon[]> => api.get('/coupons', { params: { restaurantId } }),
  create: (body: { code: string; discountPercentage: number; restaurantId: string; id?: string }): Reply<Coupon> =>
    api.post('/coupons', body),
  remove: (id: string): Reply<unknown> => api.delete(path('coupons', id)),
  validate: (code: string, restaurantId: string): Reply<Coupon> =>
    api.get('/coupons/validate', { params: { code, restaurantId } }),
};

export interface MenuItemBody {
  id?: string;
  name: string;
  price: number;
  categoryId: string;
  image: string;
  /** Absent: the service keeps (or, for a new item, chooses) the availability. */
  isAvailable?: boolean;
  restaurantId?: string;
}

export interface BulkMenuItem {
  name: string;
  price: number;
  category: string;
  image?: string;
  description?: string;
  isAvailable?: boolean;
}

export const menuApi = {
  getCategories: (restaurantId: string): Reply<Category[]> => api.get('/categories', { params: { restaurantId } }),
  createCategory: (body: { name: string; restaurantId: string; id?: string }): Reply<Category> =>
    api.post('/categories', body),
  deleteCategory: (id: string): Reply<unknown> => api.delete(path('categories', id)),
  getItems: (restaurantId: string, categoryId?: string): Reply<MenuItem[]> =>
    api.get('/menu-items', { params: { restaurantId, categoryId } }),
  createItem: (body: MenuItemBody): Reply<MenuItem> => api.post('/menu-items', body),
  updateItem: (id: string, body: Partial<MenuItemBody>): Reply<MenuItem> => api.patch(path('menu-items', id), body),
  deleteItem: (id: string): Reply<unknown> => api.delete(path('menu-items', id)),
  bulkDelete: (body: { ids: string[] }): Reply<unknown> => api.post('/menu-items/bulk-delete', body),
  bulkCreate: (body: { items: BulkMenuItem[]; restaurantId: string }): Reply<{ count: number }> =>
    api.post('/menu-items/bulk', body),
};

export interface CreateOrderBody {
  id?: string;
  restaurantId: string;
  tableId: string;
  items: { menuItemId: string; quantity: number; price: number; name?: string; category?: string }[];
  couponCode: string | null;
  /** The order's revision the change was made on (0: a new order); the service answers 409 when it moved on. */
  baseRevision?: number;
  /** Idempotency key: the service applies one change id once. */
  changeId?: string;
  /** Why dishes the kitchen already has are taken off. */
  voidReason?: string;
}

type OrderListParams = { restaurantId: string; startDate?: string; endDate?: string; status?: 'PENDING' | 'COMPLETED' };

const ORDER_PAGE = 1000;
const MAX_ORDER_PAGES = 1000;

/** Body of a payment: the method, and (from the queue) the amount collected and the revision it was taken on. */
export interface CompletePaymentBody {
  paymentMethod: string;
  amount?: number;
  revision?: number;
}

/** The idempotency header of an order-changing request: the service applies one key once and answers a repeat as the first time. */
const keyed = (key: string | undefined) => (key ? { headers: { 'Idempotency-Key': key } } : undefined);

export const orderApi = {
  create: (body: CreateOrderBody): Reply<Order> => api.post('/orders', body, keyed(body.changeId)),
  findAll: (params: { restaurantId: string; startDate?: string; endDate?: string }): Reply<Order[]> =>
    api.get('/orders', { params }),
  /** Every order of the range, page by page: one answer holds at most a page of them. */
  findEvery: async (params: OrderListParams): Promise<{ data: Order[] }> => {
    const orders: Order[] = [];
    let cursor: string | null = null;
    for (let page = 0; page < MAX_ORDER_PAGES; page++) {
      const answer: { data: Order[] | { orders?: Order[]; nextCursor?: string | null } } = await api.get('/orders', {
        params: { ...params, limit: ORDER_PAGE, ...(cursor ? { cursor } : {}) },
      });
      const data = answer.data;
      if (Array.isArray(data)) return { data: [...orders, ...data] };
      orders.push(...(data?.orders ?? []));
      cursor = data?.nextCursor ?? null;
      if (!cursor) break;
    }
    return { data: orders };
  },
  /** Every open order of the restaurant, whatever day it was opened, page by page. */
  findOpen: (restaurantId: string): Promise<{ data: Order[] }> => orderApi.findEvery({ restaurantId, status: 'PENDING' }),
  findOne: (id: string): Reply<Order> => api.get(path('orders', id)),
  updateStatus: (id: string, status: string, key?: string): Reply<unknown> =>
    api.patch(`${path('orders', id)}/status`, { status }, keyed(key)),
  completePayment: (id: string, body: CompletePaymentBody, key?: string): Reply<Order> =>
    api.post(`${path('orders', id)}/complete-payment`, body, keyed(key)),
  transferTable: (id: string, body: { newTableId: string }, key?: string): Reply<unknown> =>
    api.post(`${path('orders', id)}/transfer`, body, keyed(key)),
  remove: (id: string, key?: string, voidReason?: string): Reply<unknown> =>
    api.delete(path('orders', id), { ...keyed(key), ...(voidReason ? { data: { voidReason } } : {}) }),
  /** `items`: what the printed ticket covered per menu item (absent: every line in full). */
  markKOTPrinted: (id: string, items?: { menuItemId: string; quantity: number }[], key?: string): Reply<Order> =>
    api.post(`${path('orders', id)}/kot-printed`, items ? { items } : undefined, keyed(key)),
};

export type RestaurantSettingsBody =
  | {
      name: string;
      gstNumber: string;
      gstPercentage: string;
      address: string;
      phone: string;
      gst_number: string;
      gst_percentage: string;
      /** null clears it. */
      upiId?: string | null;
      roundingMode?: 'NONE' | 'PAISA' | 'RUPEE';
      staffMayVoid?: boolean;
      quickNotes?: string[];
    }
  | { name: string; email: string };

export const restaurantApi = {
  findAll: (): Reply<Restaurant[]> => api.get('/restaurants'),
  getById: (id: string): Reply<Restaurant> => api.get(path('restaurants', id)),
  create: (body: {
    name: string;
    address: string;
    adminEmail: string;
    adminPassword: string;
    adminName?: string;
  }): Reply<unknown> => api.post('/restaurants', { ...body, adminName: body.adminName || 'Owner' }),
  getAnalytics: (id: string): Reply<RestaurantAnalytics> => api.get(`${path('restaurants', id)}/analytics`),
  getDetailedAnalytics: (
    id: string,
    timeframe: Timeframe | string,
    startDate?: string,
    endDate?: string,
    cursor?: string,
  ): Reply<DetailedAnalytics> =>
    api.get(`${path('restaurants', id)}/analytics/detailed`, {
      params: { ...(timeframe === 'custom' ? { timeframe, startDate, endDate } : { timeframe }), ...(cursor ? { cursor } : {}) },
    }),
  getExplorerAnalytics: (id: string): Reply<ExplorerAnalytics> => api.get(`${path('restaurants', id)}/explorer`),
  getGlobalAnalytics: (): Reply<GlobalAnalytics> => api.get('/restaurants/analytics/global'),
  updateSettings: (id: string, body: RestaurantSettingsBody): Reply<unknown> =>
    api.patch(`${path('restaurants', id)}/settings`, body),
  remove: (id: string): Reply<unknown> => api.delete(path('restaurants', id)),
  deleteMonthlyData: (id: string, month?: string): Reply<unknown> =>
    api.delete(`${path('restaurants', id)}/monthly-data`, { params: { month: month || undefined } }),
};

export const analyticsApi = {
  /** The signed-in user's restaurant's closing figures of a business day ("YYYY-MM-DD"). */
  dayEnd: (date: string): Reply<DayEndReport> => api.get('/analytics/day-end', { params: { date } }),
};

export const systemSettingsApi = {
  getSettings: (): Reply<SystemSettings> => api.get('/system-settings'),
  updateSettings: (settings: Partial<SystemSettings>): Reply<unknown> => api.put('/system-settings', { settings }),
  uploadUpdaterFile: (
    form: FormData,
  ): Reply<{ url: string; version?: string; sizeFormatted?: string; filename?: string }> =>
    api.post('/updater/upload', form, { headers: { 'Content-Type': 'multipart/form-data' } }),
};

export const tableApi = {
  findAll: (restaurantId: string): Reply<Table[]> => api.get('/tables', { params: { restaurantId } }),
  create: (body: { number: string | number; capacity: number; restaurantId: string; id?: string; status?: string }): Reply<Table> =>
    api.post('/tables', body),
  update: (
    id: string,
    body: { number?: string | number; capacity?: number; status?: string; currentOrderId?: string | null },
  ): Reply<unknown> => api.patch(path('tables', id), body),
  remove: (id: string): Reply<unknown> => api.delete(path('tables', id)),
};

export const userApi = {
  findAll: (restaurantId: string): Reply<User[]> => api.get('/users', { params: { restaurantId } }),
  create: (body: { name: string; email: string; password: string; restaurantId: string; role: string }): Reply<unknown> =>
    api.post('/users', body),
  /** `currentPassword` is required when the account is the caller's own; an administrator's reset sends none. */
  updatePassword: (id: string, body: { password: string; currentPassword?: string }): Reply<unknown> =>
    api.patch(`${path('users', id)}/password`, body),
  remove: (id: string): Reply<unknown> => api.delete(path('users', id)),
};
