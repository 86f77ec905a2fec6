// The dashboard and the analytics screen in Chromium against the real cloud service.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { seedRestaurant, startEnvironment } from '../lib/harness.mjs';
import { eventually, parseCsv, placeOrder, recordRequests, signedInPage, utcDate } from './fixtures.mjs';

let env;
let seed;
const orders = [];

before(async () => {
  env = await startEnvironment();
  seed = await seedRestaurant(env.service, { tables: ['1', '2', '3', '4'] });
  const [paneer, roll, dal] = seed.items.sort((a, b) => a.name.localeCompare(b.name));
  const byNumber = (n) => seed.tables.find((t) => String(t.number) === n);
  orders.push(await placeOrder(env.service, seed, { table: byNumber('1'), lines: [[dal, 2], [paneer, 1], [roll, 3]], pay: 'UPI' }));
  orders.push(await placeOrder(env.service, seed, { table: byNumber('2'), lines: [[paneer, 1]], pay: 'CASH' }));
  orders.push(await placeOrder(env.service, seed, { table: byNumber('3'), lines: [[roll, 2]] }));
});

after(async () => {
  await env?.close();
});

const api = (path, query) =>
  env.service.request('GET', path, { token: seed.admin.token, query }).then((answer) => answer.body);

describe('restaurant overview', () => {
  test('shows the figures and recent orders the service reports', async () => {
    const expected = await api(`/restaurants/${seed.restaurant.id}/analytics`);
    const { context, page } = await signedInPage(env.browser, seed.admin);
    try {
      await page.goto(`${env.service.url}/#/`);
      await page.getByRole('heading', { name: 'Restaurant Overview' }).waitFor();
      const value = (id) => page.getByTestId(id).getByTestId('stat-value').textContent();
      const inr = (n) => `₹${Number(n).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
      assert.equal(await value('card-revenue'), inr(expected.todayRevenue));
      assert.equal(await value('card-orders'), String(expected.todayOrders));
      assert.equal(await value('card-tables'), '4');
      assert.equal(await page.getByTestId('card-performance').count(), 0); // no data measures it
      assert.equal(await page.getByTestId('orders-badge').textContent(), `${expected.recentOrders.length} Orders`);

      const labels = await page.getByTestId('order-label').allTextContents();
      assert.deepEqual(labels, expected.recentOrders.map((order) => `#${order.billNumber}`));
      const amounts = await page.getByTestId('order-amount').allTextContents();
      assert.deepEqual(
        amounts,
        expected.recentOrders.map((order) => inr(order.finalAmount ?? order.totalAmount ?? 0)), // what was billed
      );
      // "Print" opens the receipt of that order.
      await page.getByRole('button', { name: 'Print', exact: true }).first().click();
      const receipt = page.getByRole('dialog', { name: 'Receipt Preview' });
      await receipt.getByText(`BILL NO: #${expected.recentOrders[0].billNumber}`).waitFor();
      await receipt.getByRole('button', { name: 'Close' }).first().click();
      await receipt.waitFor({ state: 'detached' });

      // The figures are cached for offline use under the restaurant's key.
      const cached = await page.evaluate((rid) => JSON.parse(localStorage.getItem(`pos_analytics_${rid}`)), seed.restaurant.id);
      assert.equal(cached.todayOrders, expected.todayOrders);
    } finally {
      await context.close();
    }
  });

  test('offline, shows the cached figures of the last load', async () => {
    const { context, page } = await signedInPage(env.browser, seed.admin);
    try {
      await page.goto(`${env.service.url}/#/`);
      const revenue = page.getByTestId('card-revenue').getByTestId('stat-value');
      await revenue.waitFor();
      const online = await revenue.textContent();
      // Visit another screen online (so its code is loaded), go offline, and come back: the dashboard
      // loads again without the network.
      await page.evaluate(() => (location.hash = '#/settings'));
      await page.getByRole('heading', { name: 'Control Center' }).waitFor();
      await context.setOffline(true);
      const asked = recordRequests(page, '/analytics');
      await page.evaluate(() => (location.hash = '#/'));
      await revenue.waitFor();
      assert.equal(await revenue.textContent(), online);
      assert.equal(asked.length, 0, 'offline with a cache, the service is not asked');
      assert.equal(await page.getByTestId('order-label').count(), orders.length);
    } finally {
      await context.close();
    }
  });
});

describe('analytics', () => {
  test('cards, history and timeframe queries follow the service', async () => {
    const { context, page } = await signedInPage(env.browser, seed.admin);
    const seen = recordRequests(page, '/analytics/detailed');
    try {
      await page.goto(`${env.service.url}/#/analytics`);
      await page.getByRole('heading', { name: 'Analytics & Insights' }).waitFor();
      await page.getByTestId('card-revenue').waitFor();
      assert.deepEqual(seen[0], { timeframe: '7days' });

      const expected = await api(`/restaurants/${seed.restaurant.id}/analytics/detailed`, { timeframe: '7days' });
      const value = (id) => page.getByTestId(id).getByTestId('stat-value').textContent();
      assert.equal(
        await value('card-revenue'),
        `₹${Number(expected.overview.totalRevenue).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`,
      );
      assert.equal(await value('card-orders'), String(expected.overview.totalOrders));
      assert.equal(await value('card-third'), String(expected.overview.activeTables));
      assert.equal(
        await value('card-average'),
        `₹${Number(expected.overview.avgOrderValue).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`,
      );
      assert.equal(await page.getByTestId('history-row').count(), expected.recentOrders.length);
      assert.equal(await page.getByTestId('orders-total').textContent(), `Total Orders: ${expected.recentOrders.length}`);
      // Three lines of 2, 1 and 3 show as six items, two named and one more.
      await page.getByText(/^6 items: 2x .+, 1x .+ \+1 more$/).waitFor();
      // Paid orders today give the charts data: the red line over its fading fill, and one ring slice
      // and legend row per category.
      assert.ok(expected.salesData.length > 0 && expected.categoryData.length > 0);
      await page.locator('[data-testid="sales-chart"] path[stroke="#E23744"][stroke-width="3"]').first().waitFor();
      const stops = await page.locator('#salesFill stop').evaluateAll((nodes) =>
        nodes.map((n) => [n.getAttribute('offset'), n.getAttribute('stop-color'), n.getAttribute('stop-opacity')]),
      );
      assert.deepEqual(stops, [['5%', '#E23744', '0.25'], ['95%', '#E23744', '0']]);
      assert.equal(await page.getByTestId('category-row').count(), expected.categoryData.length);
      const sectors = page.locator('[data-testid="category-chart"] .recharts-pie-sector');
      // Slices appear one by one while the ring animates in.
      await eventually(async () => (await sectors.count()) === expected.categoryData.length, 'every ring slice');

      // "Print Bill" opens the order's receipt with the restaurant's header.
      await page.getByRole('button', { name: 'Print Bill' }).first().click();
      const receipt = page.getByRole('dialog', { name: 'Receipt Preview' });
      await receipt.getByText(seed.restaurant.name.toUpperCase()).waitFor();
      await receipt.getByText(`BILL NO: #${expected.recentOrders[0].billNumber}`).waitFor();
      await receipt.getByRole('button', { name: 'Close' }).first().click();
      await receipt.waitFor({ state: 'detached' });

      const timeframe = page.getByLabel('Timeframe');
      await timeframe.selectOption({ label: 'Current Month' });
      await eventually(() => seen.some((q) => q.timeframe === 'month'), 'the month request');
      assert.deepEqual(seen.at(-1), { timeframe: 'month' });

      await timeframe.selectOption({ label: 'Custom Date Range' });
      await eventually(() => seen.at(-1)?.timeframe === 'custom', 'the custom request');
      const custom = seen.at(-1);
      assert.match(custom.startDate, /^\d{4}-\d{2}-\d{2}$/);
      assert.match(custom.endDate, /^\d{4}-\d{2}-\d{2}$/);
      await page.getByLabel('Start date').fill('2024-01-05');
      await eventually(() => seen.at(-1)?.startDate === '2024-01-05', 'the changed custom request');
      assert.deepEqual(seen.at(-1), { timeframe: 'custom', startDate: '2024-01-05', endDate: custom.endDate });

      const before = seen.length;
      await page.getByRole('button', { name: 'Refresh' }).click();
      await eventually(() => seen.length === before + 1, 'the refresh request');
    } finally {
      await context.close();
    }
  });

  test('exports the period orders as a CSV download', async () => {
    const { context, page } = await signedInPage(env.browser, seed.admin);
    const exports = recordRequests(page, '/orders');
    try {
      await page.goto(`${env.service.url}/#/analytics`);
      await page.getByTestId('card-revenue').waitFor();
      const earliest = utcDate(new Date(Date.now() - 7 * 86400000));
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', { name: 'Export CSV' }).click(),
      ]);
      const latest = utcDate(new Date(Date.now() - 7 * 86400000));
      assert.equal(exports.length, 1);
      assert.equal(exports[0].restaurantId, seed.restaurant.id);
      assert.ok([earliest, latest].includes(exports[0].startDate), `startDate ${exports[0].startDate}`);
      assert.equal(exports[0].endDate, undefined);

      assert.match(download.suggestedFilename(), /^orders_export_\d{4}-\d{2}-\d{2}\.csv$/);
      const text = readFileSync(await download.path(), 'utf8');
      assert.ok(!text.endsWith('\n'));
      const rows = parseCsv(text);
      assert.deepEqual(rows[0], [
        'Bill Number', 'Order ID', 'Date & Time', 'Table', 'Items Ordered',
        'Payment Method', 'Subtotal (Before Tax)', 'Tax Amount', 'Final Amount', 'Status',
      ]);
      const expected = await api('/orders', { restaurantId: seed.restaurant.id, startDate: exports[0].startDate });
      assert.equal(rows.length, expected.length + 1);
      expected.forEach((order, index) => {
        const row = rows[index + 1];
        assert.equal(row[0], `#${order.billNumber}`);
        assert.equal(row[1], order.id);
        assert.equal(row[3], String(order.table?.number ?? order.tableNumber));
        assert.equal(row[4], order.items.map((line) => `${line.quantity}x ${line.menuItem.name}`).join('; '));
        assert.equal(row[5], order.paymentMethod || (order.status === 'PENDING' ? 'OPEN' : 'CASH')); // an open order is not paid yet
        assert.equal(Number(row[8]), Number(order.finalAmount));
        assert.equal(row[9], order.status);
      });
    } finally {
      await context.close();
    }
  });

  test('staff see today only, the tables occupied now, and a daily report', async () => {
    const { context, page } = await signedInPage(env.browser, seed.staff);
    const seen = recordRequests(page, '/analytics/detailed');
    const exports = recordRequests(page, '/orders');
    try {
      await page.goto(`${env.service.url}/#/analytics`);
      await page.getByRole('heading', { name: /Staff Daily Analytics & Orders/ }).waitFor();
      await page.getByTestId('card-revenue').waitFor();
      assert.equal(await page.getByLabel('Timeframe').count(), 0);
      assert.deepEqual(seen[0], { timeframe: 'today' });
      await page.getByText("Today's Completed Orders & History").waitFor();

      const expected = await env.service
        .request('GET', `/restaurants/${seed.restaurant.id}/analytics/detailed`, {
          token: seed.staff.token,
          query: { timeframe: 'today' },
        })
        .then((answer) => answer.body);
      const third = page.getByTestId('card-third');
      assert.match(await third.textContent(), /Active Tables/);
      const occupied = expected.overview.activeTables ?? expected.activeTables;
      assert.equal(occupied, 1, 'the service reports the one table still occupied');
      assert.equal(await third.getByTestId('stat-value').textContent(), '1');
      assert.equal(await third.getByTestId('change-badge').count(), 0);

      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', { name: 'Export Daily CSV' }).click(),
      ]);
      assert.match(download.suggestedFilename(), /^daily_shift_report_\d{4}-\d{2}-\d{2}\.csv$/);
      assert.equal(exports.length, 1);
      assert.equal(exports[0].startDate, exports[0].endDate);
      assert.match(exports[0].startDate, /^\d{4}-\d{2}-\d{2}$/);
    } finally {
      await context.close();
    }
  });
});
