// The coupons screen in Chromium against the real cloud service, online and offline.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from '../lib/harness.mjs';
import { eventually, fetchAs, queued, reconnectAndSync, seedOnce, settlesTo, signedInPage } from './fixtures.mjs';

let env;

before(async () => {
  env = await startEnvironment();
});

after(async () => {
  await env?.close();
});

const codes = (page) => page.getByTestId('coupon-code').allTextContents();
const card = (page, code) => page.getByTestId('coupon-card').filter({ has: page.getByText(code, { exact: true }) });
const serviceCodes = async (seed) =>
  (await fetchAs(env.service, seed.admin, '/coupons', { restaurantId: seed.restaurant.id })).map((c) => c.code).sort();

async function openCoupons(page) {
  await page.goto(`${env.service.url}/#/coupons`);
  await page.getByRole('heading', { name: 'Discount Coupons' }).waitFor();
  await page.getByTestId('coupon-card').first().waitFor();
}

describe('coupons online', () => {
  test('create, the service refusing a duplicate, search, delete, and the cache shown when a load fails', async () => {
    const seed = await seedOnce(env.service, { coupons: [['SAVE10', 10]] });
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openCoupons(page);
      await page.getByRole('button', { name: 'Create New Coupon' }).click();
      const code = page.getByPlaceholder('e.g. SAVE20, FESTIVE30');
      await code.pressSequentially(' fest25');
      assert.equal(await code.inputValue(), ' FEST25');
      await page.getByPlaceholder('e.g. 20').fill('25');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await card(page, 'FEST25').waitFor();
      await settlesTo(() => codes(page), ['FEST25', 'SAVE10']);
      await page.getByText('Showing 2 coupons').waitFor();
      await card(page, 'FEST25').getByText('25% OFF').waitFor();

      await page.getByRole('button', { name: 'Create New Coupon' }).click();
      await code.fill('save10');
      await page.getByPlaceholder('e.g. 20').fill('100');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await page.getByRole('alert').getByText('Coupon code SAVE10 already exists').waitFor();
      await page.getByRole('button', { name: 'Cancel' }).click();

      await page.getByPlaceholder('Search coupon codes...').fill('st2');
      await settlesTo(() => codes(page), ['FEST25']);
      await page.getByPlaceholder('Search coupon codes...').fill('');

      await card(page, 'SAVE10').getByTitle('Delete Coupon').click();
      await card(page, 'SAVE10').waitFor({ state: 'detached' });
      assert.ok(dialogs.includes('Are you sure you want to delete this coupon?'));
      assert.deepEqual(await serviceCodes(seed), ['FEST25']);

      // A failed load shows the cached cards and no error box.
      await page.route('**/api/coupons?**', (route) => route.abort());
      await page.reload();
      await page.getByTestId('coupon-card').first().waitFor();
      await settlesTo(() => codes(page), ['FEST25']);
      assert.equal(await page.getByText('Error Loading Data').count(), 0);
    } finally {
      await context.close();
    }
  });
});

describe('coupons offline', () => {
  test('a coupon created and one deleted offline reach the service on reconnection', async () => {
    const seed = await seedOnce(env.service, { coupons: [['SAVE10', 10], ['WELCOME5', 5]] });
    const { context, page } = await signedInPage(env.browser, seed.admin);
    try {
      await openCoupons(page);
      await context.setOffline(true);
      await page.getByRole('button', { name: 'Create New Coupon' }).click();
      await page.getByPlaceholder('e.g. SAVE20, FESTIVE30').fill('monsoon15');
      await page.getByPlaceholder('e.g. 20').fill('15');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await card(page, 'MONSOON15').waitFor();
      assert.equal((await codes(page))[0], 'MONSOON15');

      await card(page, 'WELCOME5').getByTitle('Delete Coupon').click();
      await card(page, 'WELCOME5').waitFor({ state: 'detached' });
      const entries = await queued(page);
      assert.deepEqual(
        entries.map(([type, payload]) => [type, payload.code ?? payload.id]),
        [
          ['CREATE_COUPON', 'MONSOON15'],
          ['DELETE_COUPON', seed.coupons.find((c) => c.code === 'WELCOME5').id],
        ],
      );

      await reconnectAndSync(context, page);
      await eventually(async () => (await serviceCodes(seed)).join() === 'MONSOON15,SAVE10', 'the service coupons');
      const monsoon = (await fetchAs(env.service, seed.admin, '/coupons', { restaurantId: seed.restaurant.id })).find(
        (c) => c.code === 'MONSOON15',
      );
      assert.deepEqual([monsoon.id, Number(monsoon.discountPercentage)], [entries[0][1].id, 15]);
    } finally {
      await context.close();
    }
  });
});
