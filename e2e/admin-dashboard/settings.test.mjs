// The settings screen in Chromium against the real cloud service.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { apiLogin, seedRestaurant, startEnvironment } from '../lib/harness.mjs';
import { eventually, signedInPage } from './fixtures.mjs';

let env;
let seed;

before(async () => {
  env = await startEnvironment();
  seed = await seedRestaurant(env.service, { name: `Spice Hub #${Date.now() % 1000}` });
});

after(async () => {
  await env?.close();
});

const tabTexts = (page) => page.getByRole('tab').allTextContents();

describe('settings', () => {
  test('an administrator creates and deletes a staff account', async () => {
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await page.goto(`${env.service.url}/#/settings`);
      await page.getByRole('heading', { name: 'Control Center' }).waitFor();
      assert.deepEqual(await tabTexts(page), [
        'Restaurant', 'Staff Management', 'Account Security', 'Terminal Settings', '🖨️ Printer',
      ]);
      await page.getByRole('tab', { name: 'Staff Management' }).click();
      await page.getByPlaceholder('Staff Name').fill('Ravi Kumar');
      await page.getByPlaceholder('e.g. cashier').fill('  Ravi.K@Elsewhere.com');
      await page.getByPlaceholder('******').fill('ravi-pass-1');
      // Staff logins name the restaurant by its short code, which the restaurant's record gives.
      const { body: restaurant } = await env.service.request('GET', `/restaurants/${seed.restaurant.id}`, {
        token: seed.admin.token,
      });
      const preview = `ravi.k.${restaurant.shortCode}@staff.zaykora.local`;
      assert.equal(await page.getByTestId('generated-email').textContent(), `Generated Login Email: ${preview}`);

      await page.getByRole('button', { name: 'Add Staff' }).click();
      await eventually(() => dialogs.length === 1, 'the creation alert');
      assert.equal(dialogs[0].message, 'Staff account created successfully!');
      await page.getByRole('cell', { name: preview }).waitFor();
      assert.equal(await page.getByPlaceholder('Staff Name').inputValue(), '');

      const { body: users } = await env.service.request('GET', '/users', {
        token: seed.admin.token,
        query: { restaurantId: seed.restaurant.id },
      });
      const created = users.find((user) => user.name === 'Ravi Kumar');
      assert.equal(created?.email, preview, 'the preview names the login the service made');
      assert.equal(created.role, 'STAFF');
      // The new account signs in with the previewed address.
      assert.ok((await apiLogin(env.service, preview, 'ravi-pass-1')).token);

      // No delete button on the signed-in administrator's own row.
      const ownRow = page.getByTestId('staff-row').filter({ hasText: seed.admin.email });
      assert.equal(await ownRow.getByRole('button', { name: 'Delete' }).count(), 0);

      await page.getByPlaceholder('Search staff by name or email...').fill('RAVI');
      assert.equal(await page.getByTestId('staff-row').count(), 1);
      await page.getByTestId('staff-row').getByRole('button', { name: 'Delete' }).click();
      await eventually(() => dialogs.length === 2, 'the delete question');
      assert.deepEqual(dialogs[1], { type: 'confirm', message: 'Are you sure you want to delete this staff account?' });
      await eventually(async () => (await page.getByTestId('staff-row').count()) === 0, 'the row to go');
      const { body: after } = await env.service.request('GET', '/users', {
        token: seed.admin.token,
        query: { restaurantId: seed.restaurant.id },
      });
      assert.equal(after.some((user) => user.name === 'Ravi Kumar'), false);
    } finally {
      await context.close();
    }
  });

  test('an administrator saves the restaurant profile', async () => {
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await page.goto(`${env.service.url}/#/settings`);
      await page.getByLabel('Restaurant Entity Name').waitFor();
      assert.equal(await page.getByLabel('Restaurant Entity Name').inputValue(), seed.restaurant.name);
      assert.equal(await page.getByLabel('Restaurant Entity Name').isEditable(), false);
      await page.getByPlaceholder('+91 00000 00000').fill('+91 98765 43210');
      await page.getByPlaceholder('07AAAAA0000A1Z5').fill('27ABCDE1234F1Z5');
      await page.getByLabel('Taxation Rate (%)').fill('12.5');
      await page.getByRole('button', { name: 'Commit Changes' }).click();
      await eventually(() => dialogs.length === 1, 'the save alert');
      assert.equal(dialogs[0].message, 'Restaurant settings updated successfully!');
      const { body: restaurant } = await env.service.request('GET', `/restaurants/${seed.restaurant.id}`, {
        token: seed.admin.token,
      });
      assert.equal(restaurant.phone, '+91 98765 43210');
      assert.equal(restaurant.gst_number, '27ABCDE1234F1Z5');
      assert.equal(Number(restaurant.gst_percentage), 12.5);
      assert.equal(restaurant.name, seed.restaurant.name);
    } finally {
      await context.close();
    }
  });

  test('the own password is checked, then changed', async () => {
    const account = await seedRestaurant(env.service, { staff: false, tables: [], menu: {}, coupons: [] });
    const { context, page, dialogs } = await signedInPage(env.browser, account.admin);
    try {
      await page.goto(`${env.service.url}/#/settings`);
      await page.getByRole('tab', { name: 'Account Security' }).click();
      await page.getByPlaceholder('Current password').fill(account.admin.password);
      const fresh = page.getByPlaceholder('Minimum 6 characters');
      const repeat = page.getByPlaceholder('Repeat new password');
      const submit = page.getByRole('button', { name: 'Update Key' });

      await fresh.fill('abcde');
      await repeat.fill('abcdX');
      await submit.click();
      await eventually(() => dialogs.length === 1, 'the mismatch alert');
      await fresh.fill('abcde');
      await repeat.fill('abcde');
      await submit.click();
      await eventually(() => dialogs.length === 2, 'the length alert');
      assert.deepEqual(dialogs.map((d) => d.message), ['Passwords do not match', 'Password must be at least 6 characters']);

      await page.getByRole('button', { name: 'Show password' }).click();
      assert.equal(await fresh.getAttribute('type'), 'text');
      await fresh.fill('brand-new-key');
      await repeat.fill('brand-new-key');
      await submit.click();
      await eventually(() => dialogs.length === 3, 'the success alert');
      assert.equal(dialogs[2].message, 'Password updated successfully!');
      assert.equal(await fresh.inputValue(), '');
      assert.ok((await apiLogin(env.service, account.admin.email, 'brand-new-key')).token);
      const old = await env.service.request('POST', '/auth/login', {
        body: { email: account.admin.email, password: account.admin.password },
        allowFailure: true,
      });
      assert.equal(old.status, 401);
    } finally {
      await context.close();
    }
  });

  test('a staff user sees only the terminal and printer tabs', async () => {
    const { context, page } = await signedInPage(env.browser, seed.staff);
    try {
      await page.goto(`${env.service.url}/#/settings`);
      await page.getByRole('heading', { name: 'Control Center' }).waitFor();
      assert.deepEqual(await tabTexts(page), ['Terminal Settings', '🖨️ Printer']);
      assert.equal(await page.getByRole('tab', { selected: true }).textContent(), 'Terminal Settings');
      await page.getByText('⚠️ Local logging settings are only available when running on the Desktop App.').waitFor();
      await page.getByRole('tab', { name: '🖨️ Printer' }).click();
      assert.equal(await page.getByRole('button', { name: 'Auto-Detect Printers' }).isDisabled(), true);
      await page.getByText('⚠️ Auto-detect only works in the Desktop (Host) app.').waitFor();
    } finally {
      await context.close();
    }
  });
});
