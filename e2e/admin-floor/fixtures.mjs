// Shared set-up of the floor, menu and coupons browser tests: a signed-in page whose alerts and questions
import assert from 'node:assert/strict';
// are recorded and accepted, whose print dialog is recorded instead of opened, and helpers for the
// offline queue and the service's records.
import { apiLogin, newContext, presetSession, seedRestaurant } from '../lib/harness.mjs';

/** A page signed in as `account`; `dialogs` collects every alert and question (all accepted). */
export async function signedInPage(browser, account, options = {}) {
  const context = await newContext(browser, { acceptDownloads: true, ...options });
  await presetSession(context, { token: account.token, user: account.user });
  // The print dialog would block headless Chromium: record what the print area holds instead.
  await context.addInitScript(() => {
    window.__printed = [];
    window.print = () => {
      const area = document.querySelector('.zk-print-area');
      window.__printed.push(area ? area.textContent : '');
    };
  });
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.accept();
  });
  return { context, page, dialogs };
}

/** Waits until `check()` holds, polling; fails with `what` after `ms`. */
export async function eventually(check, what, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** The page's offline sync queue as [type, payload] pairs. */
export async function queued(page) {
  return page.evaluate(() =>
    JSON.parse(localStorage.getItem('offline_sync_queue') || '[]').map((entry) => [entry.type, entry.payload]),
  );
}

/** Comes back online and waits until the replay has emptied the queue. */
export async function reconnectAndSync(context, page) {
  await context.setOffline(false);
  await eventually(async () => (await queued(page)).length === 0, 'the offline queue to be replayed');
}

/** GET on the service as the restaurant's administrator; answers the body. */
export function fetchAs(service, account, path, query) {
  return service.request('GET', path, { token: account.token, query }).then((answer) => answer.body);
}

/** Places an order through the API on a table; answers the order. */
export async function placeOrder(service, seed, table, lines) {
  const { body } = await service.request('POST', '/orders', {
    token: seed.admin.token,
    body: {
      restaurantId: seed.restaurant.id,
      tableId: table.id,
      items: lines.map(([item, quantity]) => ({ menuItemId: item.id, quantity, price: item.price })),
      couponCode: null,
    },
  });
  return body;
}

/** Waits until an alert or question with exactly this text has been shown. */
export function sawDialog(dialogs, text) {
  return eventually(() => dialogs.includes(text), `the dialog "${text}" (seen: ${JSON.stringify(dialogs)})`);
}

/**
 * Seeds a restaurant without staff, then adds a staff account and signs it in with the login the
 * service answers (staff logins are derived from the prefix, the restaurant and the staff mail domain).
 */
export async function seedWithStaff(service, options = {}) {
  const seed = await seedOnce(service, options);
  const password = 'staff-pass-123';
  const { body: user } = await service.request('POST', '/users', {
    token: seed.admin.token,
    body: { name: 'Sunil Staff', email: 'sunil', password, restaurantId: seed.restaurant.id, role: 'STAFF' },
  });
  seed.staff = { email: user.email, password, ...(await apiLogin(service, user.email, password)) };
  return seed;
}

/** Polls `read()` until it deep-equals `expected`; fails with the last value read after `ms`. */
export async function settlesTo(read, expected, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (JSON.stringify(value) === JSON.stringify(expected)) return;
    if (Date.now() > deadline) {
      assert.deepEqual(value, expected);
      return;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

/**
 * Seeds a restaurant without staff. A connection dropped before any answer ("fetch failed") is logged
 * with its cause and the seeding starts over once with a new restaurant.
 */
export async function seedOnce(service, options = {}) {
  try {
    return await seedRestaurant(service, { ...options, staff: false });
  } catch (error) {
    if (!(error instanceof TypeError) || error.message !== 'fetch failed') throw error;
    console.error('Seeding lost its connection, seeding again:', error.cause);
    return seedRestaurant(service, { ...options, staff: false });
  }
}
