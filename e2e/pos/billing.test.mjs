// Billing in Chromium against the real cloud service: the UPI ID and rounding mode set on the settings
// screen, the cart and bill in the restaurant's mode, and payment by UPI through the on-screen QR code.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { newContext, presetSession, seedRestaurant, startEnvironment } from '../lib/harness.mjs';
import {
  addItem,
  answerDialogs,
  closePreview,
  openPos,
  pickTable,
  placeOrder,
  preview,
  serviceOrder,
  serviceTable,
  setGst,
  stubPrint,
} from './posPage.mjs';

let env;
let seed;

before(async () => {
  env = await startEnvironment();
  seed = await seedRestaurant(env.service, {
    tables: ['1', '2'],
    menu: { Mains: [['Veg Thali', 120], ['Sweet Lassi', 85.5]] },
    coupons: [],
    staff: false,
  });
  await setGst(env.service, seed.admin.token, seed.restaurant, 5);
});

after(async () => {
  await env?.close();
});

/** UTF-8 percent-encoding keeping only A–Z a–z 0–9 - . _ ~ */
const encode = (text) => encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);

describe('UPI payment', () => {
  test('UPI ID and rupee rounding set on the settings screen; the payment dialog shows the QR code for the bill', async () => {
    const context = await newContext(env.browser);
    await presetSession(context, seed.admin);
    await stubPrint(context);
    const page = await context.newPage();
    const dialogs = answerDialogs(page);
    const token = seed.admin.token;
    try {
      await page.goto(`${env.service.url}/#/settings`);
      await page.getByRole('heading', { name: 'Control Center' }).waitFor();
      const upiField = page.getByLabel('UPI ID');
      await upiField.fill('spice hub');
      await page.getByRole('button', { name: /Commit Changes/ }).click();
      await page.getByRole('alert').filter({ hasText: 'UPI ID must look like name@bank' }).waitFor();

      await upiField.fill('spicehub@okaxis');
      await page.getByLabel('Bill Rounding').selectOption({ label: 'To the rupee' });
      const saved = dialogs.messages.length;
      await page.getByRole('button', { name: /Commit Changes/ }).click();
      await dialogs.waitFor('Restaurant settings updated successfully!', { from: saved });
      const { body: restaurant } = await env.service.request('GET', `/restaurants/${seed.restaurant.id}`, { token });
      assert.equal(restaurant.upiId, 'spicehub@okaxis');
      assert.equal(restaurant.roundingMode, 'RUPEE');
      assert.equal(Number(restaurant.gstPercentage), 5);

      // 2 × 120 + 85.50 at 5 %: 325.50 + 8.14 + 8.14 = 341.78, billed as 342.00.
      await openPos(page, env.service);
      await pickTable(page, '1');
      await addItem(page, 'Veg Thali', 2);
      await addItem(page, 'Sweet Lassi');
      assert.equal(await page.getByTestId('total-round-off').innerText(), '₹0.22');
      assert.equal(await page.getByTestId('total-final').innerText(), '₹342.00');
      await placeOrder(page);
      const totals = await preview(page).getByTestId('ticket-totals').innerText();
      assert.match(totals, /CGST \(2\.5%\)\s*₹8\.14/);
      assert.match(totals, /Round Off\s*₹0\.22/);
      assert.match(totals, /NET AMOUNT\s*₹342\.00/);
      // The open bill offers UPI payment like the printed one.
      await preview(page).getByTestId('ticket-upi').getByText('Scan & pay with UPI').waitFor();

      const orderId = (await serviceTable(env.service, token, seed.restaurant.id, '1')).currentOrderId;
      const { body: placed } = await serviceOrder(env.service, token, orderId);
      assert.deepEqual(
        [placed.totalAmount, placed.cgstAmount, placed.sgstAmount, placed.taxAmount, placed.roundOffAmount, placed.finalAmount].map(Number),
        [325.5, 8.14, 8.14, 16.28, 0.22, 342],
      );
      await closePreview(page);

      await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
      const payment = page.getByTestId('payment-dialog');
      await payment.getByRole('button', { name: '📱 UPI / QR Code' }).click();
      await payment.getByText('Scan & pay with UPI').waitFor();
      const qr = payment.getByTestId('upi-qr');
      assert.ok(await qr.isVisible());
      assert.ok((await qr.locator('path').getAttribute('d')).length > 100);
      assert.equal(
        await qr.getAttribute('data-upi-uri'),
        `upi://pay?pa=spicehub%40okaxis&pn=${encode(seed.restaurant.name)}&am=342.00&cu=INR&tn=Bill%20${encode(String(placed.billNumber))}`,
      );
      assert.equal(await payment.getByTestId('upi-payee').innerText(), 'spicehub@okaxis');
      assert.equal(await payment.getByTestId('upi-amount').innerText(), '₹342.00');
      // Nothing is settled until the payment is confirmed.
      assert.equal((await serviceOrder(env.service, token, orderId)).body.status, 'PENDING');

      const before = dialogs.messages.length;
      await payment.getByRole('button', { name: 'Payment Received' }).click();
      await dialogs.waitFor('Finalize this order using UPI and clear the table?', { from: before });
      await preview(page).waitFor();
      const deadline = Date.now() + 10000;
      let paid;
      do {
        paid = (await serviceOrder(env.service, token, orderId)).body;
        if (paid.status === 'COMPLETED') break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      } while (Date.now() < deadline);
      assert.equal(paid.status, 'COMPLETED');
      assert.equal(paid.paymentMethod, 'UPI');
      assert.equal(Number(paid.finalAmount), 342);
      // The paid bill no longer offers it.
      assert.equal(await preview(page).getByTestId('ticket-upi').count(), 0);
    } finally {
      await context.close();
    }
  });
});
