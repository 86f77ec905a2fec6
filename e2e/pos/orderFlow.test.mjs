// The POS order lifecycle in Chromium against the real cloud service: place, update, kitchen tickets,
// payment, transfer, delete, staff limits, and a whole order taken with the network off.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { newContext, presetSession, seedRestaurant, startEnvironment } from '../lib/harness.mjs';
import {
  addItem,
  addStaff,
  answerDialogs,
  cartLines,
  closePreview,
  localJson,
  openPos,
  pickTable,
  placeOrder,
  preview,
  previewInfo,
  previewRows,
  prints,
  serviceOrder,
  serviceOrders,
  serviceTable,
  setGst,
  stubPrint,
  waitForCartSize,
  waitForEmptyQueue,
} from './posPage.mjs';

const NO_PRINTER = 'No printer configured. Go to Settings › Printer to auto-detect and save your thermal printer.';

let env;
let seed;

async function adminPage(account = seed.admin) {
  const context = await newContext(env.browser);
  await presetSession(context, account);
  await stubPrint(context);
  const page = await context.newPage();
  const dialogs = answerDialogs(page);
  await openPos(page, env.service);
  return { context, page, dialogs };
}

const token = () => seed.admin.token;
const rid = () => seed.restaurant.id;

before(async () => {
  env = await startEnvironment();
  seed = await seedRestaurant(env.service, {
    tables: ['1', '2', '3', '5', '7', '10', '11', '12', '20'],
    menu: {
      Starters: [['Paneer Tikka', 220], ['Veg Spring Roll', 160]],
      Mains: [['Dal Makhani', 260], ['Butter Naan', 45]],
    },
    coupons: [['SAVE10', 10]],
    staff: false,
  });
  seed.staff = await addStaff(env.service, seed);
  await setGst(env.service, seed.admin.token, seed.restaurant, 5);
});

after(async () => {
  await env?.close();
});

describe('POS catalogue and cart', () => {
  test('table order, place button states, category switch, search and quantities', async () => {
    const { context, page } = await adminPage();
    try {
      const picker = page.getByTestId('table-picker');
      await picker.getByTestId('pick-table-20').waitFor();
      const numbers = await picker.locator('[data-testid^="pick-table-"]').evaluateAll((tiles) =>
        tiles.map((tile) => tile.getAttribute('data-testid').replace('pick-table-', '')),
      );
      assert.deepEqual(numbers, ['1', '2', '3', '5', '7', '10', '11', '12', '20']);
      await picker.getByTitle('Close').click();
      assert.equal(await page.getByTestId('table-button').innerText(), 'Select Table (Choose)');
      const place = page.getByRole('button', { name: 'Place Order' });

      // A cart without a table cannot be placed.
      await addItem(page, 'Butter Naan');
      assert.ok(await place.isDisabled());
      await page.getByRole('button', { name: 'Clear cart' }).click();

      // A table without a cart cannot be placed either.
      await pickTable(page, '1');
      assert.equal(await page.getByTestId('cart-table').innerText(), 'Table #1');
      assert.ok(await place.isDisabled());
      assert.equal(await page.getByText('No items added yet.').count(), 1);

      // The same item twice is one line of 2; a category switch keeps the cart.
      await addItem(page, 'Paneer Tikka', 2);
      await page.getByTestId('category-pills').getByRole('button', { name: 'Mains' }).click();
      assert.equal(await page.getByTestId('menu-item').filter({ hasText: 'Paneer Tikka' }).count(), 0);
      await addItem(page, 'Dal Makhani');
      await page.getByTestId('category-pills').getByRole('button', { name: 'Starters' }).click();
      await page.getByTestId('menu-item').filter({ hasText: 'Paneer Tikka' }).waitFor();
      assert.equal(await page.getByTestId('menu-item').filter({ hasText: 'Dal Makhani' }).count(), 0);
      assert.deepEqual(await cartLines(page), [
        ['Paneer Tikka', 2],
        ['Dal Makhani', 1],
      ]);
      assert.ok(await place.isEnabled());

      // Search narrows the filtered list; nothing left shows "Empty Menu".
      await page.getByTestId('category-pills').getByRole('button', { name: 'All Items' }).click();
      await page.getByPlaceholder('Search menu items...').fill('NAAN');
      assert.deepEqual(await page.getByTestId('menu-item').locator('span.font-bold').allInnerTexts(), ['Butter Naan']);
      await page.getByPlaceholder('Search menu items...').fill('biryani');
      await page.getByText('Empty Menu').waitFor();

      // The minus button on a line of 1 removes it; an unknown coupon is refused by the service.
      await page.getByTestId('cart-line').filter({ hasText: 'Dal Makhani' }).getByRole('button', { name: 'Decrease' }).click();
      assert.deepEqual(await cartLines(page), [['Paneer Tikka', 2]]);
      await page.getByRole('button', { name: 'Apply' }).click();
      await page.getByText('Please enter a coupon code.').waitFor();
      await page.getByPlaceholder('ENTER COUPON CODE').fill('nope');
      assert.equal(await page.getByPlaceholder('ENTER COUPON CODE').inputValue(), 'NOPE');
      await page.getByRole('button', { name: 'Apply' }).click();
      await page.getByTestId('coupon-box').locator('p.text-primary').waitFor();
      assert.equal(await page.getByTestId('total-final').innerText(), '₹462.00');
    } finally {
      await context.close();
    }
  });
});

describe('POS order lifecycle online', () => {
  test('place, update, kitchen tickets with only new quantities, and payment by UPI', async () => {
    const { context, page, dialogs } = await adminPage();
    try {
      await pickTable(page, '1');
      await addItem(page, 'Paneer Tikka', 2);
      await addItem(page, 'Veg Spring Roll');
      assert.deepEqual(await cartLines(page), [
        ['Paneer Tikka', 2],
        ['Veg Spring Roll', 1],
      ]);
      assert.equal(await page.getByTestId('total-final').innerText(), '₹630.00');
      await placeOrder(page);

      const table = await serviceTable(env.service, token(), rid(), '1');
      assert.equal(table.status, 'OCCUPIED');
      const orderId = table.currentOrderId;
      const { body: placed } = await serviceOrder(env.service, token(), orderId);
      assert.ok(placed.billNumber !== undefined && placed.billNumber !== null && !String(placed.billNumber).startsWith('OFF-'));
      assert.match(await previewInfo(page), new RegExp(`BILL NO: #${placed.billNumber}\\b`));
      assert.match(await previewInfo(page), /STATUS: DRAFT \/ INVOICE/);

      // Printing the kitchen ticket through the browser marks every line printed on the service.
      await preview(page).getByRole('button', { name: 'Print KOT' }).click();
      // Without a printer the first print says so once, as a notice (not a dialog to dismiss).
      await page.getByRole('status').getByText(NO_PRINTER, { exact: false }).waitFor();
      await page.waitForFunction(() => window.__prints.length === 1);
      const [kotPrint] = await prints(page);
      assert.match(kotPrint.text, /KITCHEN COPY/);
      assert.match(kotPrint.text, /PANEER TIKKA/);
      assert.doesNotMatch(kotPrint.text, /NET AMOUNT/);
      assert.match(kotPrint.page, /size: 80mm \d+mm/);
      await waitForService(async () => {
        const { body } = await serviceOrder(env.service, token(), orderId);
        return body.items.every((line) => line.kotPrintedQuantity === line.quantity);
      });
      // The preview went back to the bill after printing.
      assert.ok(await preview(page).getByTestId('ticket-totals').isVisible());
      await closePreview(page);

      // The cart holds the whole order again; more items update the same order.
      await waitForCartSize(page, 2);
      await addItem(page, 'Paneer Tikka');
      await addItem(page, 'Dal Makhani');
      await page.getByRole('button', { name: 'Update Order' }).click();
      await preview(page).waitFor();
      assert.equal((await serviceTable(env.service, token(), rid(), '1')).currentOrderId, orderId);
      await closePreview(page);

      // The kitchen preview of the occupied table carries only what is new.
      await pickTable(page, '1');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Print KOT' }).click();
      await preview(page).waitFor();
      assert.deepEqual(await previewRows(page), [
        ['PANEER TIKKA', 1],
        ['DAL MAKHANI', 1],
      ]);
      assert.match(await previewInfo(page), /STATUS: KITCHEN COPY$/m);
      await preview(page).getByRole('button', { name: 'Print KOT' }).click();
      await page.waitForFunction(() => window.__prints.length === 2);
      // Once marked, the same preview is a full reprint.
      await page.waitForFunction(() => document.querySelector('[data-testid="pos-ticket-preview"]')?.innerText.includes('KITCHEN COPY (REPRINT)'));
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="pos-ticket-preview"] [data-testid="ticket-lines"] tbody tr').length === 3);
      await closePreview(page);

      // Payment by UPI from the payment dialog.
      const beforePay = dialogs.messages.length;
      await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
      await page.getByTestId('payment-dialog').getByRole('button', { name: '📱 UPI / QR Code' }).click();
      await dialogs.waitFor('Finalize this order using UPI and clear the table?', { from: beforePay });
      await preview(page).waitFor();
      assert.match(await previewInfo(page), /STATUS: PAID \/ FINAL/);
      await waitForService(async () => (await serviceTable(env.service, token(), rid(), '1')).status === 'EMPTY');
      const { body: paid } = await serviceOrder(env.service, token(), orderId);
      assert.equal(paid.status, 'COMPLETED');
      assert.equal(paid.paymentMethod, 'UPI');
      assert.equal(Number(paid.finalAmount), 1134);
      // After payment: no table chosen, the picker open under the paid bill.
      assert.ok(await page.getByTestId('table-picker').isVisible());
      assert.equal(await page.getByTestId('cart-table').innerText(), 'Select a table');
    } finally {
      await context.close();
    }
  });

  test("payment completes the selected table's order, not the one kept in the preview", async () => {
    const { context, page, dialogs } = await adminPage();
    try {
      for (const [table, item] of [['5', 'Dal Makhani'], ['7', 'Veg Spring Roll']]) {
        await pickTable(page, table);
        await addItem(page, item);
        await placeOrder(page);
        await closePreview(page);
      }
      const five = (await serviceTable(env.service, token(), rid(), '5')).currentOrderId;
      const seven = (await serviceTable(env.service, token(), rid(), '7')).currentOrderId;

      // The preview still holds table 7's order; table 5 is paid from the payment dialog.
      await pickTable(page, '5');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Add More Order' }).click();
      await waitForCartSize(page, 1);
      let from = dialogs.messages.length;
      await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
      await page.getByTestId('payment-dialog').getByRole('button', { name: '📱 UPI / QR Code' }).click();
      await dialogs.waitFor('Finalize this order using UPI and clear the table?', { from });
      await preview(page).waitFor();
      assert.match(await previewInfo(page), /TABLE: 5/);
      await waitForService(async () => (await serviceOrder(env.service, token(), five)).body.status === 'COMPLETED');
      assert.equal((await serviceOrder(env.service, token(), seven)).body.status, 'PENDING');
      await closePreview(page);

      // Table 7 from its bill preview: "Complete Order & Finalize" asks the method and books the one chosen.
      await pickTable(page, '7');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Get Bill / Preview' }).click();
      await preview(page).waitFor();
      from = dialogs.messages.length;
      await preview(page).getByRole('button', { name: 'Complete Order & Finalize' }).click();
      await page.getByTestId('payment-dialog').getByRole('button', { name: '📱 UPI / QR Code' }).click();
      await dialogs.waitFor('Finalize this order using UPI and clear the table?', { from });
      await page.waitForFunction(() => document.querySelector('[data-testid="pos-ticket-preview"]')?.innerText.includes('PAID / FINAL'));
      const { body: paid } = await serviceOrder(env.service, token(), seven);
      assert.equal(paid.status, 'COMPLETED');
      assert.equal(paid.paymentMethod, 'UPI');
      assert.equal((await serviceTable(env.service, token(), rid(), '7')).status, 'EMPTY');
      assert.equal(await preview(page).getByRole('button', { name: 'Close' }).count(), 1);
    } finally {
      await context.close();
    }
  });

  test('the print page is 80 mm wide and holds the ticket alone', async () => {
    const { context, page } = await adminPage();
    const dir = mkdtempSync(join(tmpdir(), 'zk-pos-pdf-'));
    try {
      await pickTable(page, '12');
      await addItem(page, 'Butter Naan', 3);
      await placeOrder(page);
      const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
      const file = join(dir, 'ticket.pdf');
      writeFileSync(file, pdf);
      const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
      assert.match(info, /Pages:\s+1\n/);
      const [, width] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
      assert.ok(Math.abs(Number(width) - 226.77) < 1, `page width ${width} pts`);
      const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
      assert.match(text, /BUTTER NAAN/);
      assert.match(text, /Powered by Zaykora/);
      assert.match(text, /Bill Printed:/);
      for (const screenOnly of ['Current Order', 'Go Back', 'Print KOT', 'Search menu items']) {
        assert.ok(!text.includes(screenOnly), `"${screenOnly}" is on the print page`);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
      await context.close();
    }
  });

  test('transfer to an empty table, then delete the order as administrator', async () => {
    const { context, page, dialogs } = await adminPage();
    try {
      await pickTable(page, '2');
      await addItem(page, 'Butter Naan', 2);
      await placeOrder(page);
      await closePreview(page);
      const orderId = (await serviceTable(env.service, token(), rid(), '2')).currentOrderId;

      await pickTable(page, '2');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Transfer Table' }).click();
      const transfer = page.getByTestId('transfer-dialog');
      assert.equal(await transfer.getByTestId('transfer-table-2').count(), 0);
      let from = dialogs.messages.length;
      await transfer.getByTestId('transfer-table-3').click();
      await dialogs.waitFor('Table transferred successfully!', { from });
      assert.equal((await serviceTable(env.service, token(), rid(), '2')).status, 'EMPTY');
      const moved = await serviceTable(env.service, token(), rid(), '3');
      assert.equal(moved.status, 'OCCUPIED');
      assert.equal(moved.currentOrderId, orderId);
      assert.match(await page.getByTestId('cart-table').innerText(), /Table #3/);

      await pickTable(page, '3');
      from = dialogs.messages.length;
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Delete Order & Clear Table' }).click();
      await dialogs.waitFor('Order deleted and table cleared successfully!', { from });
      assert.equal(
        dialogs.messages[from],
        'Are you sure you want to delete this order and clear the table? This action cannot be undone.',
      );
      assert.equal((await serviceOrder(env.service, token(), orderId)).status, 404);
      assert.equal((await serviceTable(env.service, token(), rid(), '3')).status, 'EMPTY');
    } finally {
      await context.close();
    }
  });

  test('staff never see the delete button', async () => {
    const { context, page } = await adminPage(seed.staff);
    try {
      await pickTable(page, '11');
      await addItem(page, 'Dal Makhani');
      await placeOrder(page);
      await closePreview(page);
      await pickTable(page, '11');
      const dialog = page.getByTestId('occupied-dialog');
      await dialog.getByRole('button', { name: 'Transfer Table' }).waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Delete Order & Clear Table' }).count(), 0);
      await dialog.getByRole('button', { name: 'Cancel / Go Back' }).click();
      assert.equal(await page.getByTestId('cart-table').innerText(), 'Select a table');
    } finally {
      await context.close();
    }
  });
});

describe('POS order lifecycle offline', () => {
  test('an order placed, updated and paid offline reaches the service once, with its last lines', async () => {
    const { context, page, dialogs } = await adminPage();
    try {
      // Online first, so the caches hold the menu, tables and coupons.
      await page.getByTestId('table-picker').getByTestId('pick-table-10').waitFor();
      await page.waitForFunction((r) => localStorage.getItem(`pos_coupons_${r}`) !== null, rid());
      await context.setOffline(true);
      await page.waitForFunction(() => navigator.onLine === false);

      await pickTable(page, '10');
      await addItem(page, 'Paneer Tikka', 3);
      await addItem(page, 'Veg Spring Roll');
      await page.getByPlaceholder('ENTER COUPON CODE').fill('save10');
      await page.getByRole('button', { name: 'Apply' }).click();
      await page.getByText('Coupon SAVE10 validated successfully offline!').waitFor();
      await placeOrder(page);
      const firstBill = (await previewInfo(page)).match(/BILL NO: #(OFF-\d{4})/)?.[1];
      assert.ok(firstBill, 'provisional bill number');
      await closePreview(page);

      // The cart comes back from the offline order store; lower one line, add another, update.
      await waitForCartSize(page, 2);
      assert.equal(await page.getByTestId('coupon-box').getByText('10% Off applied').count(), 1);
      await page.getByTestId('cart-line').filter({ hasText: 'Paneer Tikka' }).getByRole('button', { name: 'Decrease' }).click();
      await addItem(page, 'Butter Naan', 2);
      // New restaurants bill in PAISA: each GST half of 15.525 is 15.53.
      assert.equal(await page.getByTestId('total-final').innerText(), '₹652.06');
      await placeOrder(page);
      await closePreview(page);
      await waitForCartSize(page, 3);

      const queue = await localJson(page, 'offline_sync_queue');
      assert.deepEqual(queue.map((e) => e.type), ['CREATE_ORDER']);
      const stored = await localJson(page, 'offline_orders_queue');
      assert.equal(stored.length, 1);
      assert.match(stored[0].billNumber, /^OFF-\d{4}$/);

      const from = dialogs.messages.length;
      await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
      await page.getByTestId('payment-dialog').getByRole('button', { name: '💵 Cash Payment' }).click();
      await dialogs.waitFor('Finalize this order using CASH and clear the table?', { from });
      await preview(page).waitFor();
      assert.match(await previewInfo(page), /STATUS: PAID \/ FINAL/);
      assert.deepEqual((await localJson(page, 'offline_sync_queue')).map((e) => e.type), ['CREATE_ORDER', 'COMPLETE_PAYMENT']);
      // Nothing reached the service while offline.
      assert.equal((await serviceTable(env.service, token(), rid(), '10')).status, 'EMPTY');

      await context.setOffline(false);
      await waitForEmptyQueue(page);

      const orders = (await serviceOrders(env.service, token(), rid())).filter((o) => o.tableId === stored[0].tableId);
      assert.equal(orders.length, 1, 'exactly one order for the table');
      const [order] = orders;
      assert.equal(order.id, stored[0].id);
      assert.equal(order.status, 'COMPLETED');
      assert.equal(order.paymentMethod, 'CASH');
      const lines = Object.fromEntries(order.items.map((l) => [l.menuItem?.name ?? l.menuItemName, l.quantity]));
      assert.deepEqual(lines, { 'Paneer Tikka': 2, 'Veg Spring Roll': 1, 'Butter Naan': 2 });
      assert.equal(Number(order.totalAmount), 690);
      assert.equal(Number(order.discountAmount), 69);
      assert.ok(Math.abs(Number(order.finalAmount) - 652.06) < 1e-9, `final ${order.finalAmount}`);
      assert.equal((await serviceTable(env.service, token(), rid(), '10')).status, 'EMPTY');
      assert.deepEqual(await localJson(page, 'offline_orders_queue'), []);
    } finally {
      await context.close();
    }
  });

  test('an order placed online and changed offline keeps its id, its update and its kitchen counts', async () => {
    const { context, page } = await adminPage();
    try {
      await pickTable(page, '20');
      await addItem(page, 'Paneer Tikka', 3);
      await addItem(page, 'Butter Naan');
      await placeOrder(page);
      await preview(page).getByRole('button', { name: 'Print KOT' }).click();
      await page.waitForFunction(() => window.__prints.length === 1);
      const orderId = (await serviceTable(env.service, token(), rid(), '20')).currentOrderId;
      await waitForService(async () => (await serviceOrder(env.service, token(), orderId)).body.items.every((l) => l.kotPrintedQuantity === l.quantity));
      await closePreview(page);
      await waitForCartSize(page, 2);

      await context.setOffline(true);
      await pickTable(page, '20');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Add More Order' }).click();
      await waitForCartSize(page, 2);
      // Lower the printed 3 to 2, raise the printed 1 to 2.
      await page.getByTestId('cart-line').filter({ hasText: 'Paneer Tikka' }).getByRole('button', { name: 'Decrease' }).click();
      await addItem(page, 'Butter Naan');
      await placeOrder(page);
      const [stored] = await localJson(page, 'offline_orders_queue');
      assert.equal(stored.id, orderId);
      const counts = Object.fromEntries(stored.items.map((l) => [l.name, [l.quantity, l.kotPrintedQuantity]]));
      assert.deepEqual(counts, { 'Paneer Tikka': [2, 2], 'Butter Naan': [2, 1] });
      await closePreview(page);

      // The kitchen preview carries the one new naan only.
      await pickTable(page, '20');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Print KOT' }).click();
      await preview(page).waitFor();
      assert.deepEqual(await previewRows(page), [['BUTTER NAAN', 1]]);
      await closePreview(page);

      await context.setOffline(false);
      await waitForEmptyQueue(page);
      const orders = (await serviceOrders(env.service, token(), rid())).filter((o) => o.tableId === stored.tableId);
      assert.equal(orders.length, 1);
      assert.equal(orders[0].id, orderId);
      assert.equal(orders[0].status, 'PENDING');
      const lines = Object.fromEntries(orders[0].items.map((l) => [l.menuItem?.name, [l.quantity, l.kotPrintedQuantity]]));
      assert.deepEqual(lines, { 'Paneer Tikka': [2, 2], 'Butter Naan': [2, 1] });
      assert.equal(Number(orders[0].finalAmount), 556.5);
    } finally {
      await context.close();
    }
  });

  test('transfer while offline only alerts', async () => {
    const { context, page, dialogs } = await adminPage();
    try {
      await pickTable(page, '2');
      await addItem(page, 'Butter Naan');
      await placeOrder(page);
      await closePreview(page);
      const orderId = (await serviceTable(env.service, token(), rid(), '2')).currentOrderId;
      await context.setOffline(true);
      await pickTable(page, '2');
      await page.getByTestId('occupied-dialog').getByRole('button', { name: 'Transfer Table' }).click();
      const from = dialogs.messages.length;
      await page.getByTestId('transfer-dialog').getByTestId('transfer-table-3').click();
      await dialogs.waitFor('Table transfer requires online connection.', { from });
      await context.setOffline(false);
      assert.equal((await serviceTable(env.service, token(), rid(), '2')).currentOrderId, orderId);
      assert.deepEqual((await localJson(page, 'offline_sync_queue')) ?? [], []);
    } finally {
      await context.close();
    }
  });
});

async function waitForService(check, timeout = 10000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error('service did not reach the expected state');
    await new Promise((r) => setTimeout(r, 100));
  }
}
