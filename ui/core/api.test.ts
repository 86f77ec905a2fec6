import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  analyticsApi,
  authApi,
  couponApi,
  encodeQuery,
  menuApi,
  orderApi,
  resolveApiBaseUrl,
  restaurantApi,
  systemSettingsApi,
  tableApi,
  userApi,
} from './api';
import { usePOSStore } from './store';
import { stubHttp, type SeenRequest } from './testing/stubHttp';

let stub: ReturnType<typeof stubHttp>;
afterEach(() => stub?.restore());
beforeEach(() => {
  localStorage.clear();
  window.location.hash = '';
});

describe('base URL', () => {
  it.each([
    ['http:', undefined, '/api'],
    ['https:', 'http://10.0.0.5:8080/api', '/api'],
    ['zaykora:', 'https://cloud.example/api', 'https://cloud.example/api'],
    ['zaykora:', undefined, 'http://127.0.0.1:8080/api'],
  ])('protocol %s with setting %s -> %s', (protocol, configured, expected) => {
    expect(resolveApiBaseUrl(protocol, configured)).toBe(expected);
  });
});

describe('request interceptor', () => {
  it.each([
    ['absent', null, undefined],
    ['empty', '', undefined],
    ['present', 'tok-1', 'Bearer tok-1'],
  ])('token %s', async (_, token, header) => {
    if (token !== null) localStorage.setItem('token', token);
    stub = stubHttp(() => ({ status: 200, data: [] }));
    await tableApi.findAll('r1');
    expect(stub.requests[0].headers.Authorization).toBe(header);
    expect(stub.requests[0].headers['Content-Type']).toBe('application/json');
  });
});

describe('response interceptor on 401', () => {
  function signIn() {
    localStorage.setItem('token', 'tok');
    usePOSStore.getState().setUser({ id: 'u1', name: 'Asha', role: 'STAFF' });
    usePOSStore.getState().addToOrder({ id: 'm1', name: 'Tea', price: 20 });
  }

  it('on the login screen ends the session and leaves the location alone', async () => {
    window.location.hash = '#/login';
    signIn();
    stub = stubHttp(() => ({ status: 401, data: { message: 'Unauthorized' } }));
    await expect(authApi.login({ email: 'a@b.c', password: 'x' })).rejects.toMatchObject({ response: { status: 401 } });
    expect(localStorage.getItem('token')).toBeNull();
    expect(usePOSStore.getState().user).toBeNull();
    expect(window.location.hash).toBe('#/login');
  });

  it('elsewhere ends the session, empties the cart and goes to "/#/login"', async () => {
    window.location.hash = '#/pos';
    signIn();
    stub = stubHttp(() => ({ status: 401 }));
    await expect(tableApi.findAll('r1')).rejects.toMatchObject({ response: { status: 401 } });
    expect(localStorage.getItem('token')).toBeNull();
    expect(usePOSStore.getState().user).toBeNull();
    expect(usePOSStore.getState().currentOrder).toEqual([]);
    expect(window.location.hash).toBe('#/login');
  });

  it('passes other failures through without touching the session', async () => {
    window.location.hash = '#/pos';
    signIn();
    stub = stubHttp(() => ({ status: 403 }));
    await expect(tableApi.findAll('r1')).rejects.toMatchObject({ response: { status: 403 } });
    expect(localStorage.getItem('token')).toBe('tok');
    expect(window.location.hash).toBe('#/pos');
  });
});

describe('query strings', () => {
  it('percent-encodes values and leaves absent ones out', () => {
    expect(encodeQuery({ code: 'A B&C', restaurantId: 'r/1', categoryId: undefined, x: null })).toBe(
      'code=A%20B%26C&restaurantId=r%2F1',
    );
  });
});

describe('operation table', () => {
  const form = new FormData();
  form.append('file', new Blob(['x']), 'setup.exe');
  const cases: [string, () => Promise<unknown>, Partial<SeenRequest>][] = [
    ['authApi.login', () => authApi.login({ email: ' A@b.c ', password: 'p' }), { method: 'POST', path: '/auth/login', body: { email: ' A@b.c ', password: 'p' } }],
    ['couponApi.findAll', () => couponApi.findAll('r1'), { method: 'GET', path: '/coupons?restaurantId=r1' }],
    ['couponApi.create', () => couponApi.create({ code: 'SAVE10', discountPercentage: 10, restaurantId: 'r1' }), { method: 'POST', path: '/coupons', body: { code: 'SAVE10', discountPercentage: 10, restaurantId: 'r1' } }],
    ['couponApi.remove', () => couponApi.remove('c1'), { method: 'DELETE', path: '/coupons/c1' }],
    ['couponApi.validate', () => couponApi.validate('SAVE10', 'r1'), { method: 'GET', path: '/coupons/validate?code=SAVE10&restaurantId=r1' }],
    ['menuApi.getCategories', () => menuApi.getCategories('r1'), { method: 'GET', path: '/categories?restaurantId=r1' }],
    ['menuApi.createCategory', () => menuApi.createCategory({ name: 'Mains', restaurantId: 'r1' }), { method: 'POST', path: '/categories', body: { name: 'Mains', restaurantId: 'r1' } }],
    ['menuApi.deleteCategory', () => menuApi.deleteCategory('k1'), { method: 'DELETE', path: '/categories/k1' }],
    ['menuApi.getItems', () => menuApi.getItems('r1'), { method: 'GET', path: '/menu-items?restaurantId=r1' }],
    ['menuApi.getItems with category', () => menuApi.getItems('r1', 'k1'), { method: 'GET', path: '/menu-items?restaurantId=r1&categoryId=k1' }],
    ['menuApi.createItem', () => menuApi.createItem({ name: 'Tea', price: 20, categoryId: 'k1', image: '🍵', isAvailable: true, restaurantId: 'r1' }), { method: 'POST', path: '/menu-items', body: { name: 'Tea', price: 20, categoryId: 'k1', image: '🍵', isAvailable: true, restaurantId: 'r1' } }],
    ['menuApi.updateItem', () => menuApi.updateItem('m1', { name: 'Tea', price: 25, categoryId: 'k1', image: '🍵', isAvailable: false }), { method: 'PATCH', path: '/menu-items/m1', body: { name: 'Tea', price: 25, categoryId: 'k1', image: '🍵', isAvailable: false } }],
    ['menuApi.deleteItem', () => menuApi.deleteItem('m1'), { method: 'DELETE', path: '/menu-items/m1' }],
    ['menuApi.bulkDelete', () => menuApi.bulkDelete({ ids: ['m1', 'm2'] }), { method: 'POST', path: '/menu-items/bulk-delete', body: { ids: ['m1', 'm2'] } }],
    ['menuApi.bulkCreate', () => menuApi.bulkCreate({ items: [{ name: 'Tea', price: 20, category: 'Drinks' }], restaurantId: 'r1' }), { method: 'POST', path: '/menu-items/bulk', body: { items: [{ name: 'Tea', price: 20, category: 'Drinks' }], restaurantId: 'r1' } }],
    ['orderApi.create', () => orderApi.create({ restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm1', quantity: 2, price: 20 }], couponCode: null }), { method: 'POST', path: '/orders', body: { restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm1', quantity: 2, price: 20 }], couponCode: null } }],
    ['orderApi.findAll', () => orderApi.findAll({ restaurantId: 'r1' }), { method: 'GET', path: '/orders?restaurantId=r1' }],
    ['orderApi.findAll dated', () => orderApi.findAll({ restaurantId: 'r1', startDate: '2025-01-01', endDate: '2025-01-31' }), { method: 'GET', path: '/orders?restaurantId=r1&startDate=2025-01-01&endDate=2025-01-31' }],
    ['orderApi.findOne', () => orderApi.findOne('o1'), { method: 'GET', path: '/orders/o1' }],
    ['orderApi.updateStatus', () => orderApi.updateStatus('o1', 'COMPLETED'), { method: 'PATCH', path: '/orders/o1/status', body: { status: 'COMPLETED' } }],
    ['orderApi.completePayment', () => orderApi.completePayment('o1', { paymentMethod: 'UPI' }), { method: 'POST', path: '/orders/o1/complete-payment', body: { paymentMethod: 'UPI' } }],
    ['orderApi.transferTable', () => orderApi.transferTable('o1', { newTableId: 't2' }), { method: 'POST', path: '/orders/o1/transfer', body: { newTableId: 't2' } }],
    ['orderApi.remove', () => orderApi.remove('o1'), { method: 'DELETE', path: '/orders/o1' }],
    ['orderApi.markKOTPrinted', () => orderApi.markKOTPrinted('o1'), { method: 'POST', path: '/orders/o1/kot-printed', body: undefined }],
    ['restaurantApi.findAll', () => restaurantApi.findAll(), { method: 'GET', path: '/restaurants' }],
    ['restaurantApi.getById', () => restaurantApi.getById('r1'), { method: 'GET', path: '/restaurants/r1' }],
    ['restaurantApi.create', () => restaurantApi.create({ name: 'Spice', address: 'Pune', adminEmail: 'a@s.in', adminPassword: 'pw' }), { method: 'POST', path: '/restaurants', body: { name: 'Spice', address: 'Pune', adminEmail: 'a@s.in', adminPassword: 'pw', adminName: 'Owner' } }],
    ['restaurantApi.getAnalytics', () => restaurantApi.getAnalytics('r1'), { method: 'GET', path: '/restaurants/r1/analytics' }],
    ['restaurantApi.getDetailedAnalytics', () => restaurantApi.getDetailedAnalytics('r1', '7days', '2025-01-01', '2025-01-02'), { method: 'GET', path: '/restaurants/r1/analytics/detailed?timeframe=7days' }],
    ['restaurantApi.getDetailedAnalytics custom', () => restaurantApi.getDetailedAnalytics('r1', 'custom', '2025-01-01', '2025-01-02'), { method: 'GET', path: '/restaurants/r1/analytics/detailed?timeframe=custom&startDate=2025-01-01&endDate=2025-01-02' }],
    ['restaurantApi.getExplorerAnalytics', () => restaurantApi.getExplorerAnalytics('r1'), { method: 'GET', path: '/restaurants/r1/explorer' }],
    ['restaurantApi.getGlobalAnalytics', () => restaurantApi.getGlobalAnalytics(), { method: 'GET', path: '/restaurants/analytics/global' }],
    ['restaurantApi.updateSettings', () => restaurantApi.updateSettings('r1', { name: 'S', email: 'new@s.in' }), { method: 'PATCH', path: '/restaurants/r1/settings', body: { name: 'S', email: 'new@s.in' } }],
    ['restaurantApi.remove', () => restaurantApi.remove('r1'), { method: 'DELETE', path: '/restaurants/r1' }],
    ['restaurantApi.deleteMonthlyData', () => restaurantApi.deleteMonthlyData('r1', 'Feb'), { method: 'DELETE', path: '/restaurants/r1/monthly-data?month=Feb' }],
    ['restaurantApi.deleteMonthlyData current', () => restaurantApi.deleteMonthlyData('r1'), { method: 'DELETE', path: '/restaurants/r1/monthly-data' }],
    ['analyticsApi.dayEnd', () => analyticsApi.dayEnd('2026-12-16'), { method: 'GET', path: '/analytics/day-end?date=2026-12-16' }],
    ['systemSettingsApi.getSettings', () => systemSettingsApi.getSettings(), { method: 'GET', path: '/system-settings' }],
    ['systemSettingsApi.updateSettings', () => systemSettingsApi.updateSettings({ supportNumber: '+91 1' }), { method: 'PUT', path: '/system-settings', body: { settings: { supportNumber: '+91 1' } } }],
    ['systemSettingsApi.uploadUpdaterFile', () => systemSettingsApi.uploadUpdaterFile(form), { method: 'POST', path: '/updater/upload', body: form }],
    ['tableApi.findAll', () => tableApi.findAll('r1'), { method: 'GET', path: '/tables?restaurantId=r1' }],
    ['tableApi.create', () => tableApi.create({ number: '7', capacity: 4, restaurantId: 'r1' }), { method: 'POST', path: '/tables', body: { number: '7', capacity: 4, restaurantId: 'r1' } }],
    ['tableApi.update', () => tableApi.update('t1', { status: 'EMPTY', currentOrderId: null }), { method: 'PATCH', path: '/tables/t1', body: { status: 'EMPTY', currentOrderId: null } }],
    ['tableApi.remove', () => tableApi.remove('t1'), { method: 'DELETE', path: '/tables/t1' }],
    ['userApi.findAll', () => userApi.findAll('r1'), { method: 'GET', path: '/users?restaurantId=r1' }],
    ['userApi.create', () => userApi.create({ name: 'S', email: 's@x.in', password: 'pw', restaurantId: 'r1', role: 'STAFF' }), { method: 'POST', path: '/users', body: { name: 'S', email: 's@x.in', password: 'pw', restaurantId: 'r1', role: 'STAFF' } }],
    ['userApi.updatePassword', () => userApi.updatePassword('u1', { password: 'new' }), { method: 'PATCH', path: '/users/u1/password', body: { password: 'new' } }],
    ['userApi.remove', () => userApi.remove('u1'), { method: 'DELETE', path: '/users/u1' }],
  ];

  it.each(cases)('%s', async (_, call, expected) => {
    stub = stubHttp(() => ({ status: 200, data: {} }));
    await call();
    expect(stub.requests).toHaveLength(1);
    const { method, path, body } = stub.requests[0];
    expect({ method, path, body }).toEqual({ method: expected.method, path: expected.path, body: expected.body });
  });
});
