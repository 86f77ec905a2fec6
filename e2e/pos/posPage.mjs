// Driving the POS screen in a browser page: the actions a waiter takes, the dialogs they answer, and
// reads of the service and of the terminal's local storage. Shared by the end-to-end tests and bench/pos.
import { withTimeout } from '../lib/harness.mjs';

/** Records every alert/confirm text and accepts it; answers { messages, waitFor(text) }. */
export function answerDialogs(page) {
  const messages = [];
  const waiters = [];
  page.on('dialog', async (dialog) => {
    const text = dialog.message();
    messages.push(text);
    for (const waiter of [...waiters]) {
      if (waiter.match(text)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(text);
      }
    }
    // A prompt asks why dishes the kitchen has are taken off: the waiter gives a reason.
    await (dialog.type() === 'prompt' ? dialog.accept('Guest changed the order') : dialog.accept()).catch(() => {});
  });
  return {
    messages,
    /** Resolves once a dialog whose text equals (or matches) `expected` has been shown since `from`. */
    waitFor(expected, { from = 0, timeout = 10000 } = {}) {
      const match = (text) => (expected instanceof RegExp ? expected.test(text) : text === expected);
      const seen = messages.slice(from).find(match);
      if (seen !== undefined) return Promise.resolve(seen);
      return withTimeout(new Promise((resolve) => waiters.push({ match, resolve })), timeout, `dialog ${expected}`);
    },
  };
}

/** Replaces window.print: each call records the print area's text and the @page rule in window.__prints. */
export async function stubPrint(context) {
  await context.addInitScript(() => {
    window.__prints = [];
    window.print = () => {
      const area = document.querySelector('.zk-print-area');
      const page = document.getElementById('zk-print-page-size');
      window.__prints.push({ text: area ? area.textContent : '', page: page ? page.textContent : '' });
    };
  });
}

export const prints = (page) => page.evaluate(() => window.__prints);

export async function openPos(page, service) {
  await page.goto(`${service.url}/#/pos`);
  await page.getByTestId('pos-screen').waitFor();
}

export async function pickTable(page, number) {
  if (!(await page.getByTestId('table-picker').isVisible())) await page.getByTestId('table-button').click();
  await page.getByTestId(`pick-table-${number}`).click();
  await page.getByTestId('table-picker').waitFor({ state: 'detached' });
}

export async function addItem(page, name, times = 1) {
  const card = page.getByTestId('menu-item').filter({ hasText: name }).first();
  for (let i = 0; i < times; i += 1) await card.click();
}

/** The cart as [name, quantity] pairs. */
export async function cartLines(page) {
  const lines = page.getByTestId('cart-line');
  const count = await lines.count();
  const out = [];
  for (let i = 0; i < count; i += 1) {
    out.push([
      await lines.nth(i).getByTestId('cart-line-name').innerText(),
      Number(await lines.nth(i).getByTestId('cart-line-qty').innerText()),
    ]);
  }
  return out;
}

export async function waitForCartSize(page, size) {
  await page.waitForFunction((n) => document.querySelectorAll('[data-testid="cart-line"]').length === n, size, {
    timeout: 10000,
  });
}

export const preview = (page) => page.getByTestId('pos-ticket-preview');

/** The preview ticket's line rows as [name, quantity] pairs. */
export async function previewRows(page) {
  return preview(page)
    .getByTestId('ticket-lines')
    .locator('tbody tr')
    .evaluateAll((rows) => rows.map((row) => [row.cells[0].innerText.trim(), Number(row.cells[1].innerText)]));
}

export async function previewInfo(page) {
  return preview(page).getByTestId('ticket-info').innerText();
}

export async function closePreview(page) {
  await preview(page).getByRole('button', { name: /^(Go Back|Close)$/ }).click();
  await preview(page).waitFor({ state: 'detached' });
}

export async function placeOrder(page) {
  await page.getByRole('button', { name: /^(Place Order|Update Order)$/ }).click();
  await preview(page).waitFor();
}

/** The signed-in restaurant's data straight from the service. */
export async function serviceTables(service, token, restaurantId) {
  return (await service.request('GET', '/tables', { token, query: { restaurantId } })).body;
}

export async function serviceTable(service, token, restaurantId, number) {
  return (await serviceTables(service, token, restaurantId)).find((t) => String(t.number) === String(number));
}

export async function serviceOrders(service, token, restaurantId) {
  return (await service.request('GET', '/orders', { token, query: { restaurantId } })).body;
}

export async function serviceOrder(service, token, id) {
  return service.request('GET', `/orders/${id}`, { token, allowFailure: true });
}

export const localJson = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key);

/** Waits until the sync queue in local storage is empty. */
export async function waitForEmptyQueue(page, timeout = 20000) {
  await page.waitForFunction(
    () => {
      const queue = JSON.parse(localStorage.getItem('offline_sync_queue') ?? '[]');
      return Array.isArray(queue) && queue.length === 0;
    },
    null,
    { timeout },
  );
}

/** Sets the restaurant's GST settings through the service. */
export async function setGst(service, token, restaurant, rate) {
  await service.request('PATCH', `/restaurants/${restaurant.id}/settings`, {
    token,
    body: {
      name: restaurant.name,
      gstNumber: '29ABCDE1234F1Z5',
      gstPercentage: String(rate),
      address: restaurant.address ?? '12 MG Road, Pune',
      phone: '+91 20 5555 0101',
      gst_number: '29ABCDE1234F1Z5',
      gst_percentage: String(rate),
    },
  });
}

/** Adds a STAFF account to a seeded restaurant and signs it in; the service derives the login e-mail. */
export async function addStaff(service, seed, name = 'Sunil Staff', password = 'staff-pass-123') {
  const auth = { token: seed.admin.token };
  await service.request('POST', '/users', {
    ...auth,
    body: { name, email: 'sunil', password, restaurantId: seed.restaurant.id, role: 'STAFF' },
  });
  const { body: users } = await service.request('GET', '/users', { ...auth, query: { restaurantId: seed.restaurant.id } });
  const user = users.find((u) => u.role === 'STAFF' && u.name === name);
  const { body } = await service.request('POST', '/auth/login', { body: { email: user.email, password } });
  return { email: user.email, password, token: body.access_token || body.token, user: body.user };
}
