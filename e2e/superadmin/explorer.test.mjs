// The network dashboard and the restaurant explorer in Chromium against the real cloud service.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  apiLogin,
  hashPath,
  newContext,
  seedRestaurant,
  signInThroughUi,
  startEnvironment,
  SUPERADMIN_EMAIL,
  SUPERADMIN_PASSWORD,
} from '../lib/harness.mjs';
import {
  downloadedText,
  eventually,
  nthDialog,
  parseCsv,
  placeOrder,
  recordRequests,
  serviceMonthName,
  superAdminPage,
} from './fixtures.mjs';

let env;
let big; // the restaurant with the most revenue
let small;

before(async () => {
  env = await startEnvironment();
  big = await seedRestaurant(env.service, { name: `Tandoor House ${Date.now() % 1000}`, staff: false });
  small = await seedRestaurant(env.service, { name: `Dosa Point ${Date.now() % 1000}`, staff: false });
  const [tikka, roll] = big.items;
  await placeOrder(env.service, big, { table: big.tables[0], lines: [[tikka, 3], [roll, 1]], pay: 'UPI' });
  await placeOrder(env.service, big, { table: big.tables[1], lines: [[tikka, 1]], pay: 'CASH' });
  await placeOrder(env.service, small, { table: small.tables[0], lines: [[small.items[1], 1]], pay: 'CARD' });
});

after(async () => {
  await env?.close();
});

const cardValue = (page, testId) => page.getByTestId(testId).getByTestId('card-value').textContent();

describe('super-administration', () => {
  test('the network dashboard ranks the restaurants by revenue and shows the current month', async () => {
    const context = await newContext(env.browser, { timezoneId: 'UTC' });
    try {
      const page = await context.newPage();
      await signInThroughUi(page, env.service, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD);
      assert.equal(hashPath(page), '/super-admin-dashboard');
      await page.getByRole('heading', { name: 'Network Dashboard' }).waitFor();
      const now = new Date();
      assert.equal(
        (await page.getByTestId('month-badge').textContent()).trim(),
        now.toLocaleString('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' }),
      );
      const root = await apiLogin(env.service, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD);
      const { body: global } = await env.service.request('GET', '/restaurants/analytics/global', { token: root.token });
      const ranked = [...global.restaurantBreakdown].sort((a, b) => b.totalRevenue - a.totalRevenue);
      assert.equal(ranked[0].name, big.restaurant.name);
      assert.deepEqual(
        await page.getByTestId('performer-name').allTextContents(),
        ranked.slice(0, 5).map((entry) => entry.name),
      );
      // Outlets that sold this month.
      assert.equal(
        await cardValue(page, 'card-outlets'),
        String(global.restaurantBreakdown.filter((entry) => entry.orderCount > 0).length),
      );
      assert.equal(await cardValue(page, 'card-transactions'), String(global.overview.totalOrders));
      assert.equal(
        await cardValue(page, 'card-aov'),
        `₹${(global.overview.totalRevenue / global.overview.totalOrders).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`,
      );
      // The bars follow the same order.
      const chart = page.getByTestId('venue-revenue-chart');
      await chart.locator('.recharts-bar-rectangle path').first().waitFor();
      const ticks = await chart.locator('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value').allTextContents();
      assert.deepEqual(ticks, ranked.map((entry) => entry.name));
      const fills = await chart.locator('.recharts-bar-rectangle path').evaluateAll((paths) => paths.map((p) => p.getAttribute('fill')));
      assert.deepEqual(fills, ['#E23744', '#1C1C1C'], 'one bar per restaurant with revenue, alternating colours');
    } finally {
      await context.close();
    }
  });

  test('onboarding a venue, signing in as its administrator, editing, and deleting it', async () => {
    const { context, page, dialogs } = await superAdminPage(env);
    const name = `Curry Leaf ${Date.now() % 100000}`;
    const adminEmail = `owner-${Date.now()}@curryleaf.test`;
    try {
      await page.goto(`${env.service.url}/#/super-admin`);
      await page.getByRole('heading', { name: 'Restaurant Explorer' }).waitFor();
      await page.getByTestId('venue-card').first().waitFor();

      await page.getByRole('button', { name: 'Onboard New Venue' }).click();
      const form = page.getByRole('dialog');
      await form.getByLabel('Restaurant Name').fill(name);
      await form.getByLabel('Full Address').fill('7 Brigade Road, Bengaluru');
      await form.getByLabel('Admin Email').fill(adminEmail);
      await form.getByLabel('Password').fill('first-pass-1');
      await form.getByRole('button', { name: 'Deploy Venue' }).click();
      assert.equal(await nthDialog(dialogs, 1), 'Restaurant and Admin account created successfully!');
      assert.equal(await page.getByRole('dialog').count(), 0);
      await page.getByTestId('venue-card').filter({ hasText: name }).waitFor();
      assert.equal(await page.getByTestId('card-venues').getByTestId('card-value').textContent(), '3');

      // The new administrator signs in and lands on the restaurant overview.
      const adminContext = await newContext(env.browser);
      try {
        const adminPage = await adminContext.newPage();
        await signInThroughUi(adminPage, env.service, adminEmail, 'first-pass-1');
        assert.equal(hashPath(adminPage), '/');
        const stored = await adminPage.evaluate(() => JSON.parse(localStorage.getItem('pos-storage')).state.user);
        assert.equal(stored.role, 'ADMIN');
        assert.equal(stored.name, 'Owner');
      } finally {
        await adminContext.close();
      }

      // Search by part of the administrator's e-mail, in capitals.
      const search = page.getByPlaceholder('Search by venue name, location or manager email...');
      await search.fill('@CURRYLEAF.TEST');
      await eventually(async () => (await page.getByTestId('venue-card').count()) === 1, 'one card');
      await search.fill('no such venue anywhere');
      await page.getByText('No venues matching your query').waitFor();
      await search.fill('');

      await page.getByTestId('venue-card').filter({ hasText: name }).click();
      const detail = page.getByTestId('venue-detail');
      await detail.waitFor();
      assert.equal(await page.getByLabel('Restaurant Name').inputValue(), name);
      assert.equal(await page.getByLabel('Admin Email Address').inputValue(), adminEmail);
      assert.equal(await detail.getByTestId('period-buttons').getByRole('button', { name: 'This Year' }).getAttribute('aria-pressed'), 'true');

      // Validation first, then the rename.
      await page.getByLabel('Restaurant Name').fill('   ');
      await page.getByRole('button', { name: 'Save Venue Details' }).click();
      assert.equal(await nthDialog(dialogs, 2), 'Restaurant name cannot be empty.');
      await page.getByLabel('Restaurant Name').fill(`${name} Express`);
      await page.getByRole('button', { name: 'Save Venue Details' }).click();
      assert.equal(await nthDialog(dialogs, 3), 'Restaurant details updated successfully.');
      await eventually(async () => (await page.getByTestId('venue-name').textContent()) === `${name} Express`, 'the new name');
      const { body: all } = await env.service.request('GET', '/restaurants', {
        token: (await apiLogin(env.service, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD)).token,
      });
      const renamed = all.find((restaurant) => restaurant.name === `${name} Express`);
      assert.ok(renamed, 'the service holds the new name');

      // The administrator's password.
      await page.getByRole('button', { name: 'Update' }).click();
      assert.equal(await nthDialog(dialogs, 4), 'Password cannot be empty.');
      await page.getByPlaceholder('New Password').fill('second-pass-2');
      await page.getByRole('button', { name: 'Update' }).click();
      assert.equal(await nthDialog(dialogs, 5), 'Admin password updated successfully.');
      assert.equal(await page.getByPlaceholder('New Password').inputValue(), '');
      assert.ok((await apiLogin(env.service, adminEmail, 'second-pass-2')).token);
      const old = await env.service.request('POST', '/auth/login', {
        body: { email: adminEmail, password: 'first-pass-1' },
        allowFailure: true,
      });
      assert.equal(old.status, 401);

      // Deleting the open venue returns to the list.
      await page.getByRole('button', { name: 'Delete Venue' }).click();
      assert.deepEqual(dialogs[5], {
        type: 'confirm',
        message: 'Are you absolutely sure? This will delete the restaurant and all its data (orders, menu, users) permanently.',
      });
      assert.equal(await nthDialog(dialogs, 7), 'Restaurant purged successfully.');
      await page.getByRole('heading', { name: 'Restaurant Explorer' }).waitFor();
      await eventually(async () => (await page.getByTestId('venue-card').filter({ hasText: name }).count()) === 0, 'the card to go');
      const gone = await env.service.request('POST', '/auth/login', {
        body: { email: adminEmail, password: 'second-pass-2' },
        allowFailure: true,
      });
      assert.equal(gone.status, 401);
    } finally {
      await context.close();
    }
  });

  test('exports a month and a range, then purges the month', async () => {
    const { context, page, dialogs } = await superAdminPage(env);
    const month = serviceMonthName();
    const year = new Date().getUTCFullYear();
    try {
      const purges = recordRequests(page, '/monthly-data');
      const exports = recordRequests(page, '/orders');
      await page.goto(`${env.service.url}/#/super-admin`);
      await page.getByTestId('venue-card').filter({ hasText: big.restaurant.name }).click();
      await page.getByTestId('venue-detail').waitFor();
      const row = page.getByTestId('ledger-row').filter({ has: page.getByTestId('ledger-month').getByText(month, { exact: true }) });
      assert.notEqual(await row.getByTestId('ledger-total').textContent(), '₹0.00');

      const [download] = await Promise.all([
        page.waitForEvent('download'),
        row.getByRole('button', { name: `Download CSV for ${month}` }).click(),
      ]);
      const { name, text } = await downloadedText(download);
      assert.equal(name, `${big.restaurant.name}_sales_${month}_${year}.csv`);
      const rows = parseCsv(text);
      assert.deepEqual(rows[0], ['Order ID', 'Date', 'Table', 'Payment Method', 'Subtotal', 'Tax', 'Final Amount', 'Status', 'Items']);
      assert.equal(rows.length, 3);
      const { body: orders } = await env.service.request('GET', '/orders', {
        token: big.admin.token,
        query: { restaurantId: big.restaurant.id },
      });
      const bills = orders.map((order) => String(order.billNumber));
      assert.deepEqual(rows.slice(1).map((cells) => cells[0]).sort(), bills.sort());
      const upi = rows.find((cells) => cells[3] === 'UPI');
      assert.deepEqual(upi.slice(2, 4), ['1', 'UPI']);
      assert.equal(upi[8], 'Paneer Tikka; Veg Spring Roll');
      assert.equal(text.endsWith('\n'), false);
      const monthIndex = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'].indexOf(month);
      const lastDay = new Date(Date.UTC(year, monthIndex + 1, 0)).getUTCDate();
      const pad = (n) => String(n).padStart(2, '0');
      assert.deepEqual(exports.at(-1), {
        restaurantId: big.restaurant.id,
        startDate: `${year}-${pad(monthIndex + 1)}-01`,
        endDate: `${year}-${pad(monthIndex + 1)}-${pad(lastDay)}`,
        limit: '1000',
      });

      // A range without orders.
      const exportPanel = page.getByTestId('range-export');
      await exportPanel.getByLabel('Analysis Start').fill('2001-01-01');
      await exportPanel.getByLabel('Analysis End').fill('2001-01-31');
      await exportPanel.getByRole('button', { name: 'Generate CSV' }).click();
      assert.equal(await nthDialog(dialogs, 1), 'No orders found for the selected period.');
      await exportPanel.getByRole('button', { name: 'This Year' }).click();
      const start = await exportPanel.getByLabel('Analysis Start').inputValue();
      const end = await exportPanel.getByLabel('Analysis End').inputValue();
      assert.equal(start, `${year}-01-01`);
      const [rangeDownload] = await Promise.all([
        page.waitForEvent('download'),
        exportPanel.getByRole('button', { name: 'Generate CSV' }).click(),
      ]);
      assert.equal(rangeDownload.suggestedFilename(), `${big.restaurant.name}_sales_${start}_to_${end}.csv`);
      assert.equal(parseCsv((await downloadedText(rangeDownload)).text).length, 3);

      // Purge the month from its ledger row.
      await row.getByRole('button', { name: `Purge order data for ${month}` }).click();
      assert.deepEqual(dialogs[1], {
        type: 'confirm',
        message: `Are you absolutely sure? This will delete all order and transaction data for ${month} permanently.`,
      });
      assert.equal(await nthDialog(dialogs, 3), `${month} order data purged successfully.`);
      assert.deepEqual(purges, [{ month }]);
      await eventually(async () => (await row.getByTestId('ledger-total').textContent()) === '₹0.00', 'the ledger to empty');
      const { body: left } = await env.service.request('GET', '/orders', {
        token: big.admin.token,
        query: { restaurantId: big.restaurant.id },
      });
      assert.deepEqual(left, []);
      await row.getByRole('button', { name: `Download CSV for ${month}` }).click();
      assert.equal(await nthDialog(dialogs, 4), `No orders found for ${month} ${year}.`);
    } finally {
      await context.close();
    }
  });
});
