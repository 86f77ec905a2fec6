// Shared set-up of the dashboard and settings browser tests: orders placed and paid through the API,
// a signed-in page, and collectors for alerts and analytics requests.
import { newContext, presetSession } from '../lib/harness.mjs';

/** Places an order on a table through the API and, when `pay` names a method, completes it. */
export async function placeOrder(service, seed, { table, lines, pay }) {
  const { body: order } = await service.request('POST', '/orders', {
    token: seed.admin.token,
    body: {
      restaurantId: seed.restaurant.id,
      tableId: table.id,
      items: lines.map(([item, quantity]) => ({ menuItemId: item.id, quantity, price: item.price })),
      couponCode: null,
    },
  });
  if (!pay) return order;
  const { body: paid } = await service.request('POST', `/orders/${order.id}/complete-payment`, {
    token: seed.admin.token,
    body: { paymentMethod: pay },
  });
  return paid;
}

/** A page signed in as `account` (token and user preset before load), with its alerts collected and accepted. */
export async function signedInPage(browser, account, options = {}) {
  const context = await newContext(browser, { acceptDownloads: true, ...options });
  await presetSession(context, { token: account.token, user: account.user });
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push({ type: dialog.type(), message: dialog.message() });
    await dialog.accept();
  });
  return { context, page, dialogs };
}

/** Records the query of every request whose path ends with `suffix`. */
export function recordRequests(page, suffix) {
  const seen = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.endsWith(suffix)) seen.push(Object.fromEntries(url.searchParams));
  });
  return seen;
}

/** Waits until `check()` holds, polling; fails with `what` after `ms`. */
export async function eventually(check, what, ms = 8000) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Splits the export text into rows of unquoted cells (cells are always quoted, quotes doubled). */
export function parseCsv(text) {
  return text.split('\n').map((line) => {
    const cells = [];
    const pattern = /"((?:[^"]|"")*)"(?:,|$)/g;
    let match;
    while ((match = pattern.exec(line)) !== null) cells.push(match[1].replace(/""/g, '"'));
    return cells;
  });
}

/** YYYY-MM-DD of a moment's UTC form. */
export const utcDate = (moment) => moment.toISOString().slice(0, 10);

