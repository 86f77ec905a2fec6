// The floor screen in Chromium against the real cloud service, online and offline.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hashPath, startEnvironment } from '../lib/harness.mjs';
import {
  eventually,
  fetchAs,
  placeOrder,
  queued,
  reconnectAndSync,
  sawDialog,
  seedWithStaff,
  settlesTo,
  signedInPage,
} from './fixtures.mjs';

let env;

before(async () => {
  env = await startEnvironment();
});

after(async () => {
  await env?.close();
});

const seedFloor = () => seedWithStaff(env.service, { tables: ['T-10', 'T-2', 't-1'] });
const tableOf = (seed, label) => seed.tables.find((t) => String(t.number) === label);
const tile = (page, label) => page.getByTestId('table-tile').filter({ has: page.getByText(label, { exact: true }) });
const labels = (page) => page.getByTestId('table-label').allTextContents();

async function openFloor(page) {
  await page.goto(`${env.service.url}/#/tables`);
  await page.getByRole('heading', { name: 'Floor Management' }).waitFor();
  await page.getByTestId('table-tile').first().waitFor();
}

describe('floor online', () => {
  test('counts, search, natural sorts, adding and deleting a table, and an empty table opening the POS', async () => {
    const seed = await seedFloor();
    const [paneer] = seed.items;
    await placeOrder(env.service, seed, tableOf(seed, 'T-2'), [[paneer, 1]]);
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openFloor(page);
      await page.getByRole('button', { name: 'All (3)' }).waitFor();
      await page.getByRole('button', { name: 'Empty (2)' }).waitFor();
      await settlesTo(() => labels(page), ['t-1', 'T-2', 'T-10']);
      assert.equal(await tile(page, 'T-2').getAttribute('data-status'), 'OCCUPIED');

      await page.getByLabel('Sort tables').selectOption({ label: 'Sort: Z - A' });
      await settlesTo(() => labels(page), ['T-10', 'T-2', 't-1']);
      await page.getByRole('button', { name: 'Occupied (1)' }).click();
      await settlesTo(() => labels(page), ['T-2']);
      await page.getByRole('button', { name: 'All (3)' }).click();

      await page.getByRole('button', { name: 'Add Table' }).click();
      const form = page.getByRole('dialog');
      await form.getByText('Add to Main Dining Section').waitFor();
      assert.equal(await form.getByLabel('Seating Capacity').inputValue(), '4');
      await form.getByLabel('Table Number / Label').fill('Patio 6');
      await form.getByLabel('Seating Capacity').fill('6');
      await form.getByRole('button', { name: 'Add Table' }).click();
      await tile(page, 'Patio 6').waitFor();
      const created = (await fetchAs(env.service, seed.admin, '/tables', { restaurantId: seed.restaurant.id })).find(
        (t) => t.number === 'Patio 6',
      );
      assert.equal(created.capacity, 6);

      await page.getByLabel('Sort tables').selectOption({ label: 'Capacity: High' });
      await settlesTo(async () => (await labels(page))[0], 'Patio 6');
      await page.getByPlaceholder('Search table...').fill('6');
      await settlesTo(() => labels(page), ['Patio 6']);
      await page.getByPlaceholder('Search table...').fill('zzz');
      await page.getByText('No Matches Found').waitFor();
      await page.getByRole('button', { name: 'Clear search' }).click();

      await tile(page, 'Patio 6').hover();
      await tile(page, 'Patio 6').getByRole('button', { name: 'Delete Table' }).click();
      await tile(page, 'Patio 6').waitFor({ state: 'detached' });
      assert.ok(dialogs.includes('Are you sure you want to delete this table?'));
      const after = await fetchAs(env.service, seed.admin, '/tables', { restaurantId: seed.restaurant.id });
      assert.equal(after.some((t) => t.number === 'Patio 6'), false);
      // An occupied tile carries no delete button.
      await tile(page, 'T-2').hover();
      assert.equal(await tile(page, 'T-2').getByRole('button', { name: 'Delete Table' }).count(), 0);

      await tile(page, 't-1').click();
      await eventually(() => hashPath(page) === '/pos', 'the POS screen');
    } finally {
      await context.close();
    }
  });

  test('an occupied table: kitchen ticket printed and marked, bill preview, finalize by UPI', async () => {
    const seed = await seedFloor();
    const [first, second] = seed.items;
    const order = await placeOrder(env.service, seed, tableOf(seed, 'T-2'), [
      [first, 2],
      [second, 1],
    ]);
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openFloor(page);
      await tile(page, 'T-2').click();
      await page.getByRole('heading', { name: 'Table T-2' }).waitFor();
      await page.getByText('This table is currently occupied.').waitFor();
      await page.getByRole('button', { name: 'Print KOT' }).click();

      const ticket = page.getByTestId('floor-ticket');
      await ticket.getByText(`KOT NO: #${order.billNumber}`).waitFor();
      await ticket.getByText('STATUS: KITCHEN COPY', { exact: true }).waitFor();
      await ticket.getByText('TABLE: T-2').waitFor();
      assert.equal(await ticket.getByTestId('ticket-line').count(), 2);
      assert.equal(await ticket.getByText('NET AMOUNT').count(), 0);

      await page.getByTestId('floor-ticket-preview').getByRole('button', { name: 'Print KOT' }).click();
      await eventually(() => page.evaluate(() => window.__printed.length === 1), 'the KOT print');
      const printedKot = await page.evaluate(() => window.__printed[0]);
      assert.match(printedKot, /KITCHEN COPY/);
      assert.match(printedKot, /Thank you! Visit Again/);
      assert.match(printedKot, /Powered by Zaykora/);
      await ticket.getByText('STATUS: KITCHEN COPY (REPRINT)').waitFor();
      await eventually(async () => {
        const stored = await fetchAs(env.service, seed.admin, `/orders/${order.id}`);
        return stored.items.every((line) => line.kotPrintedQuantity === line.quantity);
      }, 'the service to hold the lines as printed');

      await page.getByTestId('floor-ticket-preview').getByRole('button', { name: 'Print Bill' }).click();
      await eventually(() => page.evaluate(() => window.__printed.length === 2), 'the bill print');
      assert.match(await page.evaluate(() => window.__printed[1]), /NET AMOUNT/);
      // The ticket goes back to the kitchen copy it showed before the bill was printed.
      await ticket.getByText(`KOT NO: #${order.billNumber}`).waitFor();
      await page.getByRole('button', { name: 'Go Back' }).click();

      await tile(page, 'T-2').click();
      await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
      await ticket.getByText(`BILL NO: #${order.billNumber}`).waitFor();
      await ticket.getByText('STATUS: DRAFT').waitFor();
      await ticket
        .getByText(`₹${Number(order.finalAmount).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`)
        .waitFor();
      await ticket.getByText('CGST (2.5%)').waitFor();
      await page.getByRole('button', { name: 'Complete Order & Finalize' }).click();
      await page.getByText('Choose how this order was settled').waitFor();
      await page.getByRole('button', { name: '📱 UPI / QR Code' }).click();
      await sawDialog(dialogs, 'Order finalized successfully!');
      await page.getByTestId('floor-ticket-preview').waitFor({ state: 'detached' });
      await eventually(async () => (await tile(page, 'T-2').getAttribute('data-status')) === 'EMPTY', 'T-2 to be free');
      const paid = await fetchAs(env.service, seed.admin, `/orders/${order.id}`);
      assert.equal(paid.status, 'COMPLETED');
      assert.equal(paid.paymentMethod, 'UPI');
    } finally {
      await context.close();
    }
  });

  test('transfer to an empty table, delete an order, and what staff may not do', async () => {
    const seed = await seedFloor();
    const [item] = seed.items;
    const moved = await placeOrder(env.service, seed, tableOf(seed, 'T-10'), [[item, 1]]);
    const doomed = await placeOrder(env.service, seed, tableOf(seed, 'T-2'), [[item, 3]]);
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openFloor(page);
      await tile(page, 'T-10').click();
      await page.getByRole('button', { name: 'Transfer Table' }).click();
      await page.getByText('Select an empty table to move to').waitFor();
      const candidates = page.getByTestId('transfer-candidate');
      assert.deepEqual(await candidates.allInnerTexts().then((t) => t.map((x) => x.split('\n')[0])), ['t-1']);
      await candidates.first().click();
      await sawDialog(dialogs, 'Table transferred successfully!');
      const transferred = await fetchAs(env.service, seed.admin, `/orders/${moved.id}`);
      assert.equal(transferred.tableId, tableOf(seed, 't-1').id);
      await eventually(async () => (await tile(page, 't-1').getAttribute('data-status')) === 'OCCUPIED', 't-1 occupied');

      await tile(page, 'T-2').click();
      await page.getByRole('button', { name: 'Delete Order & Clear Table' }).click();
      await sawDialog(dialogs, 'Order deleted and table cleared successfully!');
      assert.ok(
        dialogs.includes(
          'Are you sure you want to delete this order and clear the table? This action cannot be undone.',
        ),
      );
      const gone = await env.service.request('GET', `/orders/${doomed.id}`, { token: seed.admin.token, allowFailure: true });
      assert.equal(gone.status, 404);
      await eventually(async () => (await tile(page, 'T-2').getAttribute('data-status')) === 'EMPTY', 'T-2 free');
    } finally {
      await context.close();
    }

    const staff = await signedInPage(env.browser, seed.staff);
    try {
      await openFloor(staff.page);
      assert.equal(await staff.page.getByRole('button', { name: 'Add Table' }).count(), 0);
      await tile(staff.page, 'T-2').hover();
      assert.equal(await tile(staff.page, 'T-2').getByRole('button', { name: 'Delete Table' }).count(), 0);
      await tile(staff.page, 't-1').click();
      await staff.page.getByRole('button', { name: 'Get Bill / Preview' }).waitFor();
      assert.equal(await staff.page.getByRole('button', { name: 'Delete Order & Clear Table' }).count(), 0);
    } finally {
      await staff.context.close();
    }
  });
});

describe('floor offline', () => {
  test('adds a table, finalizes by cash and prints a KOT offline; the service holds all of it after reconnecting', async () => {
    const seed = await seedFloor();
    const [first, second] = seed.items;
    const paidLater = await placeOrder(env.service, seed, tableOf(seed, 'T-2'), [[first, 2]]);
    const cooking = await placeOrder(env.service, seed, tableOf(seed, 'T-10'), [[second, 1]]);
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openFloor(page);
      await eventually(
        () => page.evaluate((rid) => localStorage.getItem(`pos_active_orders_${rid}`) !== null, seed.restaurant.id),
        'the open orders to be cached',
      );
      await context.setOffline(true);

      await page.getByRole('button', { name: 'Add Table' }).click();
      await page.getByRole('dialog').getByLabel('Table Number / Label').fill('Terrace');
      await page.getByRole('dialog').getByLabel('Seating Capacity').fill('2');
      await page.getByRole('dialog').getByRole('button', { name: 'Add Table' }).click();
      await tile(page, 'Terrace').waitFor();

      await tile(page, 'T-2').click();
      await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
      await page.getByTestId('floor-ticket').getByText(`BILL NO: #${paidLater.billNumber}`).waitFor();
      await page.getByRole('button', { name: 'Complete Order & Finalize' }).click();
      await page.getByRole('button', { name: '💵 Cash Payment' }).click();
      await sawDialog(dialogs, 'Order finalized successfully (Offline Queue)!');
      await settlesTo(() => tile(page, 'T-2').getAttribute('data-status'), 'EMPTY');

      await tile(page, 'T-10').click();
      await page.getByRole('button', { name: 'Transfer Table' }).click();
      await page.getByTestId('transfer-candidate').first().click();
      await sawDialog(dialogs, 'Transfer Table is only available when online to prevent sync conflicts.');
      await page.getByText('Select an empty table to move to').waitFor();
      await page.keyboard.press('Escape');

      await tile(page, 'T-10').click();
      await page.getByRole('button', { name: 'Print KOT' }).click();
      await page.getByTestId('floor-ticket-preview').getByRole('button', { name: 'Print KOT' }).click();
      await eventually(() => page.evaluate(() => window.__printed.length === 1), 'the offline KOT print');

      const entries = await queued(page);
      assert.deepEqual(
        entries.map(([type, payload]) => [type, payload.number ?? payload.paymentMethod ?? payload.id]),
        [
          ['CREATE_TABLE', 'Terrace'],
          ['COMPLETE_PAYMENT', 'CASH'],
          ['MARK_KOT_PRINTED', cooking.id],
        ],
      );
      const terraceId = entries[0][1].id;

      await reconnectAndSync(context, page);
      const tables = await fetchAs(env.service, seed.admin, '/tables', { restaurantId: seed.restaurant.id });
      const terrace = tables.find((t) => t.id === terraceId);
      assert.equal(terrace?.number, 'Terrace');
      assert.equal(terrace?.capacity, 2);
      assert.equal(tables.find((t) => t.number === 'T-2').status, 'EMPTY');
      const paid = await fetchAs(env.service, seed.admin, `/orders/${paidLater.id}`);
      assert.equal(paid.status, 'COMPLETED');
      assert.equal(paid.paymentMethod, 'CASH');
      const kitchen = await fetchAs(env.service, seed.admin, `/orders/${cooking.id}`);
      assert.ok(kitchen.items.every((line) => line.kotPrintedQuantity === line.quantity));
      // The floor reloads from the service after the replay.
      await tile(page, 'Terrace').waitFor();
      assert.equal(await tile(page, 'T-2').getAttribute('data-status'), 'EMPTY');
    } finally {
      await context.close();
    }
  });
});
