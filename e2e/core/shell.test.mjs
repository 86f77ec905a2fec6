// The interface core in a real browser against the real cloud service: sign-in per role, the route
// guard, the 401 path, the offline badge, the pending count and the replay on reconnection.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { randomUUID } from 'node:crypto';
import {
  SUPERADMIN_EMAIL,
  SUPERADMIN_PASSWORD,
  apiLogin,
  createStaff,
  hashPath,
  newContext,
  presetSession,
  seedRestaurant,
  signInThroughUi,
  startEnvironment,
} from '../lib/harness.mjs';

let env;
let seed;

before(async () => {
  env = await startEnvironment();
  seed = await seedRestaurant(env.service);
});
after(async () => {
  await env?.close();
});

async function withPage(run, contextOptions) {
  const context = await newContext(env.browser, contextOptions);
  try {
    const page = await context.newPage();
    await run(page, context);
  } finally {
    await context.close();
  }
}

const waitForHash = (page, path, timeout = 10000) =>
  page.waitForFunction((p) => (location.hash.replace(/^#/, '') || '/') === p, path, { timeout });

describe('sign-in', () => {
  for (const [who, account, landing] of [
    ['SUPER_ADMIN', () => ({ email: SUPERADMIN_EMAIL, password: SUPERADMIN_PASSWORD }), '/super-admin-dashboard'],
    ['ADMIN', () => seed.admin, '/'],
    ['STAFF', () => seed.staff, '/pos'],
  ]) {
    test(`${who} lands on its start screen`, async () => {
      await withPage(async (page) => {
        const { email, password } = account();
        await signInThroughUi(page, env.service, email, password);
        await waitForHash(page, landing);
        const stored = await page.evaluate(() => ({
          token: localStorage.getItem('token'),
          store: JSON.parse(localStorage.getItem('pos-storage')),
        }));
        assert.ok(stored.token && stored.token.length > 10);
        assert.equal(stored.store.version, 0);
        assert.equal(stored.store.state.user.role, who);
        await page.getByText('Welcome back').waitFor();
        await page.getByText('Live Now').waitFor();
      });
    });
  }

  test('a wrong password shows the one failure text and stores no token', async () => {
    await withPage(async (page) => {
      await page.goto(`${env.service.url}/#/login`);
      await page.getByLabel('Email Address').fill(seed.admin.email);
      await page.getByLabel('Password').fill('not-the-password');
      await page.getByRole('button', { name: /Sign In/ }).click();
      await page.getByText('Invalid email or password').waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
      assert.equal(hashPath(page), '/login');
    });
  });

  test('after a restart the saved session opens the role screen without signing in', async () => {
    await withPage(async (page) => {
      await signInThroughUi(page, env.service, seed.staff.email, seed.staff.password);
      await waitForHash(page, '/pos');
      await page.goto(`${env.service.url}/#/tables`);
      await page.reload();
      await waitForHash(page, '/tables');
      await page.getByText('Table Mgmt').first().waitFor();
    });
  });
});

describe('route guard', () => {
  for (const [who, session, path, landing] of [
    ['nobody', null, '/pos', '/login'],
    ['STAFF', () => seed.staff, '/', '/pos'],
    ['STAFF', () => seed.staff, '/menu', '/pos'],
    ['ADMIN', () => seed.admin, '/super-admin', '/'],
    ['SUPER_ADMIN', () => apiLogin(env.service, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD), '/tables', '/super-admin-dashboard'],
    ['ADMIN', () => seed.admin, '/no/such/route', '/'],
  ]) {
    test(`${who} opening ${path} ends on ${landing}, replacing the history entry`, async () => {
      await withPage(async (page, context) => {
        if (session) await presetSession(context, await session());
        await page.goto(`${env.service.url}/#/start`);
        // The start-up redirects end on the account's own start screen, which is also where each guarded
        // location below leads.
        await waitForHash(page, landing, 60000);
        const before = await page.evaluate(() => history.length);
        await page.evaluate((p) => (location.hash = `#${p}`), path);
        await waitForHash(page, landing);
        // The guarded location was replaced: one new entry at most (the hash change itself).
        assert.ok((await page.evaluate(() => history.length)) <= before + 1);
      });
    });
  }
});

test('a revoked token ends the session on "#/login" with the token gone', async () => {
  const throwaway = await createStaff(env.service, seed.admin.token, seed.restaurant.id, {
    name: 'Temp Staff',
    prefix: `temp${Date.now()}`,
    password: 'temp-pass-123',
  });
  const temp = await apiLogin(env.service, throwaway, 'temp-pass-123');
  await withPage(async (page, context) => {
    await presetSession(context, temp);
    await page.goto(`${env.service.url}/#/tables`);
    await waitForHash(page, '/tables');
    await env.service.request('DELETE', `/users/${temp.user.id}`, { token: seed.admin.token });
    await page.reload(); // the tables screen loads from the service and meets the 401
    await waitForHash(page, '/login');
    const left = await page.evaluate(() => ({
      token: localStorage.getItem('token'),
      user: JSON.parse(localStorage.getItem('pos-storage')).state.user,
    }));
    assert.deepEqual(left, { token: null, user: null });
  });
});

test('offline: badge, queued changes counted, replayed by itself on reconnection', async () => {
  const rid = seed.restaurant.id;
  const [item] = seed.items;
  const tableId = randomUUID();
  const orderId = randomUUID();
  const tableNumber = `E2E-${Date.now() % 100000}`;
  const queue = [
    { type: 'CREATE_TABLE', payload: { id: tableId, number: tableNumber, capacity: 2, restaurantId: rid, status: 'EMPTY' } },
    {
      type: 'CREATE_ORDER',
      payload: { id: orderId, restaurantId: rid, tableId, items: [{ menuItemId: item.id, quantity: 2, price: item.price }], couponCode: null },
    },
    { type: 'MARK_KOT_PRINTED', payload: { id: orderId } },
    { type: 'COMPLETE_PAYMENT', payload: { id: orderId, paymentMethod: 'UPI' } },
  ].map((entry) => ({ id: randomUUID(), timestamp: new Date().toISOString(), ...entry }));

  await withPage(async (page, context) => {
    await presetSession(context, seed.admin);
    await page.goto(`${env.service.url}/#/settings`);
    await page.getByText('Online Mode').waitFor();

    await context.setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    await page.evaluate((entries) => {
      localStorage.setItem('offline_sync_queue', JSON.stringify(entries));
      window.dispatchEvent(new Event('offline-order-queued'));
    }, queue);
    const button = page.getByRole('button', { name: '4 Orders to Sync' });
    await button.waitFor();
    assert.equal(await button.isDisabled(), true);
    const synced = page.evaluate(
      () => new Promise((resolve) => window.addEventListener('offline-orders-synced', () => resolve(true), { once: true })),
    );

    await context.setOffline(false);
    await page.getByText('Online Mode').waitFor();
    assert.equal(await synced, true);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('offline_sync_queue')).length === 0);
    await page.getByText(/Orders? to Sync/).waitFor({ state: 'detached' });
  });

  const { body: tables } = await env.service.request('GET', '/tables', { token: seed.admin.token, query: { restaurantId: rid } });
  const table = tables.find((t) => String(t.number) === tableNumber);
  assert.ok(table, 'the table made offline reached the service');
  assert.equal(table.status, 'EMPTY');
  const { body: orders } = await env.service.request('GET', '/orders', { token: seed.admin.token, query: { restaurantId: rid } });
  const order = orders.find((o) => o.tableId === table.id);
  assert.ok(order, 'the order made offline reached the service');
  assert.equal(order.status, 'COMPLETED');
  assert.equal(order.paymentMethod, 'UPI');
  assert.equal(order.items[0].quantity, 2);
  assert.equal(order.items[0].kotPrintedQuantity, 2);
});

test('the start-up re-queue puts stored offline orders back in the queue', async () => {
  const rid = seed.restaurant.id;
  const [table] = seed.tables;
  const [item] = seed.items;
  const stored = {
    id: randomUUID(),
    restaurantId: rid,
    tableId: table.id,
    tableName: table.number,
    status: 'COMPLETED',
    paymentMethod: 'CARD',
    items: [{ id: randomUUID(), menuItemId: item.id, name: item.name, price: item.price, quantity: 1, kotPrintedQuantity: 0 }],
    couponCode: null,
    billNumber: 'OFF-4321',
  };
  await withPage(async (page, context) => {
    await presetSession(context, seed.admin);
    await context.addInitScript((order) => {
      if (!sessionStorage.getItem('zk-e2e-orders')) {
        sessionStorage.setItem('zk-e2e-orders', '1');
        localStorage.setItem('offline_orders_queue', JSON.stringify([order]));
      }
    }, stored);
    await page.goto(`${env.service.url}/#/settings`);
    // Re-queued at start and, the terminal being online, replayed by itself (nobody presses the button).
    await page.waitForFunction(() => {
      const queue = localStorage.getItem('offline_sync_queue');
      return queue !== null && JSON.parse(queue).length === 0;
    });
    const left = await page.evaluate(() => JSON.parse(localStorage.getItem('offline_orders_queue')));
    assert.deepEqual(left, []);
  });
  const { body: order } = await env.service.request('GET', `/orders/${stored.id}`, { token: seed.admin.token });
  assert.equal(order.status, 'COMPLETED');
  assert.equal(order.paymentMethod, 'CARD');
});
