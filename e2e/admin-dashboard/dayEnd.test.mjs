// The day-end report dialog of the analytics screen in Chromium against the real cloud service: the
// figures the service reports for the day, the CSV export and the 80 mm print page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { seedRestaurant, startEnvironment } from '../lib/harness.mjs';
import { stubPrint } from '../pos/posPage.mjs';
import { eventually, parseCsv, placeOrder, recordRequests, signedInPage } from './fixtures.mjs';

let env;
let seed;

before(async () => {
  env = await startEnvironment();
  seed = await seedRestaurant(env.service, {
    tables: ['1', '2', '3'],
    menu: { Starters: [['Paneer Tikka', 220.5]], Mains: [['Dal Makhani', 260.25]] },
    coupons: [],
  });
  await env.service.request('PATCH', `/restaurants/${seed.restaurant.id}/settings`, {
    token: seed.admin.token,
    body: {
      name: seed.restaurant.name,
      gstNumber: '29ABCDE1234F1Z5',
      gstPercentage: '5',
      address: '12 MG Road, Pune',
      phone: '+91 20 5555 0101',
      gst_number: '29ABCDE1234F1Z5',
      gst_percentage: '5',
      roundingMode: 'RUPEE',
    },
  });
  const [dal, paneer] = seed.items.sort((a, b) => a.name.localeCompare(b.name));
  const table = (n) => seed.tables.find((t) => String(t.number) === n);
  await placeOrder(env.service, seed, { table: table('1'), lines: [[paneer, 1], [dal, 2]], pay: 'CASH' });
  await placeOrder(env.service, seed, { table: table('2'), lines: [[paneer, 3]], pay: 'UPI' });
  await placeOrder(env.service, seed, { table: table('3'), lines: [[dal, 1]] });
});

after(async () => {
  await env?.close();
});

const grouped = (amount) =>
  `${amount < 0 ? '-' : ''}₹${Math.abs(amount).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

describe('day-end report', () => {
  test("shows the day's figures, exports them as CSV and prints the 80 mm page", async () => {
    const { body: expected } = await env.service.request('GET', '/analytics/day-end', { token: seed.admin.token });
    assert.equal(expected.completedOrders, 2);
    assert.equal(expected.openOrders, 1);

    const { context, page } = await signedInPage(env.browser, seed.admin);
    await stubPrint(context);
    const asked = recordRequests(page, '/analytics/day-end');
    try {
      await page.goto(`${env.service.url}/#/analytics`);
      await page.getByTestId('card-revenue').waitFor();
      await page.getByRole('button', { name: 'Day-End Report' }).click();
      const dialog = page.getByTestId('day-end-dialog');
      const picker = dialog.getByLabel('Report date');
      // The picker starts on the terminal's today and asks for it.
      const today = await page.evaluate(() => {
        const d = new Date();
        return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
      });
      assert.equal(await picker.inputValue(), today);
      await eventually(() => asked.length > 0, 'the day-end request');
      assert.deepEqual(asked[0], { date: today });
      // The service's business day can differ from the browser's near midnight: show the one it reported.
      if (expected.date !== today) await picker.fill(expected.date);

      await dialog.getByTestId('day-end-figures').waitFor();
      assert.equal(await dialog.getByTestId('day-end-completed').innerText(), '2');
      assert.equal(await dialog.getByTestId('day-end-open').innerText(), '1');
      assert.equal(
        await dialog.getByTestId('day-end-bills').innerText(),
        `#${expected.firstBillNumber} – #${expected.lastBillNumber}`,
      );
      assert.equal(await dialog.getByTestId('day-end-gross-sales').innerText(), grouped(expected.grossAmount));
      assert.equal(await dialog.getByTestId('day-end-cgst').innerText(), grouped(expected.cgstAmount));
      assert.equal(await dialog.getByTestId('day-end-net-sales').innerText(), grouped(expected.netAmount));
      if (expected.roundOffAmount !== 0) {
        assert.equal(await dialog.getByTestId('day-end-round-off').innerText(), grouped(expected.roundOffAmount));
      }
      const payments = await dialog.getByTestId('day-end-payments').locator('tbody tr').allInnerTexts();
      assert.deepEqual(
        payments.map((row) => row.split('\t').map((cell) => cell.trim())),
        expected.byPaymentMethod.map((row) => [row.method, String(row.count), grouped(row.amount)]),
      );
      assert.deepEqual(
        expected.byPaymentMethod.map((row) => row.method),
        ['CASH', 'UPI'],
      );

      const [download] = await Promise.all([
        page.waitForEvent('download'),
        dialog.getByRole('button', { name: 'Export CSV' }).click(),
      ]);
      assert.equal(download.suggestedFilename(), `day_end_report_${expected.date}.csv`);
      const rows = parseCsv(readFileSync(await download.path(), 'utf8'));
      const value = (label) => rows.find((row) => row[0] === label)?.[1];
      assert.equal(value('Day-End Report'), expected.date);
      assert.equal(value('Completed Orders'), '2');
      assert.equal(value('Open Orders'), '1');
      assert.equal(value('Gross Sales'), expected.grossAmount.toFixed(2));
      assert.equal(value('Round Off'), expected.roundOffAmount.toFixed(2));
      assert.equal(value('Net Sales'), expected.netAmount.toFixed(2));
      const categoryHead = rows.findIndex((row) => row[0] === 'Category');
      assert.deepEqual(
        rows.slice(categoryHead + 1),
        expected.byCategory.map((row) => [row.category, String(row.quantity), row.amount.toFixed(2)]),
      );

      await dialog.getByRole('button', { name: 'Print Report' }).click();
      await page.waitForFunction(() => window.__prints.length === 1);
      const [printed] = await page.evaluate(() => window.__prints);
      assert.match(printed.text, /DAY-END REPORT/);
      assert.match(printed.text, new RegExp(seed.restaurant.name.toUpperCase()));
      assert.ok(printed.text.includes(`Net Sales${grouped(expected.netAmount)}`));
      assert.match(printed.page, /size: 80mm \d+mm/);
    } finally {
      await context.close();
    }
  });
});
