// The menu screen and its CSV import in Chromium against the real cloud service, online and offline.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from '../lib/harness.mjs';
import { eventually, fetchAs, queued, reconnectAndSync, seedOnce, sawDialog, settlesTo, signedInPage } from './fixtures.mjs';

let env;

before(async () => {
  env = await startEnvironment();
});

after(async () => {
  await env?.close();
});

const TEMPLATE = [
  'Item Name,Category,Price,Emoji,Description,Available',
  'Margarita Pizza,Pizza,399.00,🍕,Classic cheese pizza with fresh basil,true',
  'Veg Burger,Burgers,149.00,🍔,Crispy double-patty veggie burger,true',
  'French Fries,Snacks,99.00,🍟,Crispy golden fries served with ketchup,true',
  'Mango Shake,Beverages,129.00,🥭,Rich and creamy fresh mango shake,true',
  'Chocolate Brownie,Desserts,179.00,🍰,Warm chocolate brownie with walnuts,true',
].join('\n');

const TEMPLATE_ITEMS = [
  ['Chocolate Brownie', 'Desserts', 179, '🍰'],
  ['French Fries', 'Snacks', 99, '🍟'],
  ['Mango Shake', 'Beverages', 129, '🥭'],
  ['Margarita Pizza', 'Pizza', 399, '🍕'],
  ['Veg Burger', 'Burgers', 149, '🍔'],
];

const rowNames = (page) => page.getByTestId('menu-row-name').allTextContents();
const row = (page, name) => page.getByTestId('menu-row').filter({ has: page.getByText(name, { exact: true }) });

async function openMenu(page) {
  await page.goto(`${env.service.url}/#/menu`);
  await page.getByRole('heading', { name: 'Menu Management' }).waitFor();
  await page.getByTestId('menu-row').first().waitFor();
}

async function serviceMenu(seed) {
  const items = await fetchAs(env.service, seed.admin, '/menu-items', { restaurantId: seed.restaurant.id });
  const categories = await fetchAs(env.service, seed.admin, '/categories', { restaurantId: seed.restaurant.id });
  return { items, categories };
}

/** The template items the service holds, as [name, category, price, image], sorted by name. */
function templateRows(items) {
  const names = new Set(TEMPLATE_ITEMS.map(([name]) => name));
  return items
    .filter((item) => names.has(item.name))
    .map((item) => [item.name, item.category?.name, Number(item.price), item.image])
    .sort((a, b) => a[0].localeCompare(b[0]));
}

describe('menu online', () => {
  test('categories, items with a chosen picture, edit, delete, selection delete and category delete', async () => {
    const seed = await seedOnce(env.service);
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openMenu(page);
      await settlesTo(async () => (await rowNames(page)).sort(), ['Dal Makhani', 'Paneer Tikka', 'Veg Spring Roll']);
      await page.getByRole('button', { name: 'Starters', exact: true }).click();
      await settlesTo(async () => (await rowNames(page)).sort(), ['Paneer Tikka', 'Veg Spring Roll']);
      await page.getByRole('button', { name: 'All Items' }).click();
      await settlesTo(async () => (await rowNames(page)).length, 3);
      await page.getByPlaceholder('Search items...').fill('DAL');
      await settlesTo(() => rowNames(page), ['Dal Makhani']);
      await page.getByPlaceholder('Search items...').fill('');

      await page.getByRole('button', { name: 'Add Category' }).click();
      await page.getByLabel('Category Name').fill('Sweets');
      await page.getByRole('button', { name: 'Create Category' }).click();
      await page.getByRole('button', { name: 'Sweets', exact: true }).waitFor();

      await page.getByRole('button', { name: 'Add Item' }).click();
      const form = page.getByRole('dialog');
      await form.getByLabel('Item Name').fill('Gulab Jamun');
      await form.getByLabel('Price').fill('80');
      await form.getByLabel('Category').selectOption({ label: 'Sweets' });
      await form.getByRole('button', { name: 'Choose Picture' }).click();
      await form.getByPlaceholder('Search pictures...').fill('doughnut');
      await form.getByRole('button', { name: 'donut doughnut sweet dessert' }).click();
      assert.equal(await form.getByTestId('item-emoji').textContent(), '🍩');
      await form.getByRole('button', { name: 'Create Item' }).click();
      await row(page, 'Gulab Jamun').waitFor();
      let { items, categories } = await serviceMenu(seed);
      const created = items.find((i) => i.name === 'Gulab Jamun');
      assert.deepEqual(
        [created.price, created.image, created.isAvailable, created.categoryId],
        [80, '🍩', true, categories.find((c) => c.name === 'Sweets').id],
      );

      await row(page, 'Gulab Jamun').hover();
      await page.getByRole('button', { name: 'Edit Gulab Jamun' }).click();
      assert.equal(await form.getByLabel('Price').inputValue(), '80');
      await form.getByLabel('Price').fill('95.5');
      await form.getByRole('button', { name: 'Update Item' }).click();
      await row(page, 'Gulab Jamun').getByText('₹95.50').waitFor();
      ({ items } = await serviceMenu(seed));
      assert.deepEqual(
        [items.find((i) => i.name === 'Gulab Jamun').price, items.find((i) => i.name === 'Gulab Jamun').image],
        [95.5, '🍩'],
      );

      await row(page, 'Gulab Jamun').hover();
      await page.getByRole('button', { name: 'Delete Gulab Jamun' }).click();
      await row(page, 'Gulab Jamun').waitFor({ state: 'detached' });
      assert.ok(dialogs.includes('Delete this item?'));

      await row(page, 'Paneer Tikka').getByRole('checkbox').check();
      await row(page, 'Veg Spring Roll').getByRole('checkbox').check();
      await page.getByRole('button', { name: 'Delete Selected (2)' }).click();
      await eventually(async () => (await rowNames(page)).length === 1, 'the selection to be deleted');
      assert.ok(dialogs.includes('Are you sure you want to delete 2 selected items?'));

      await page.getByTestId('category-chip').filter({ hasText: 'Mains' }).hover();
      await page.getByRole('button', { name: 'Delete category Mains' }).click();
      await page.getByText('No items found. Create some to get started!').waitFor();
      assert.ok(dialogs.includes('Delete category and all its items?'));
      ({ items, categories } = await serviceMenu(seed));
      assert.deepEqual(items, []);
      assert.deepEqual(categories.map((c) => c.name).sort(), ['Starters', 'Sweets']);
    } finally {
      await context.close();
    }
  });

  test('the downloaded template imports as five items in five categories', async () => {
    const seed = await seedOnce(env.service);
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openMenu(page);
      await page.getByRole('button', { name: 'Import CSV' }).click();
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', { name: 'Download Sample Template' }).click(),
      ]);
      assert.equal(download.suggestedFilename(), 'menu_template.csv');
      const content = readFileSync(await download.path());
      assert.equal(content.toString('utf8'), TEMPLATE);

      const input = page.getByTestId('csv-file-input');
      await input.setInputFiles({ name: 'MENU.CSV', mimeType: 'text/csv', buffer: content });
      await sawDialog(dialogs, 'Please select a valid CSV file.');
      await input.setInputFiles({ name: 'menu_template.csv', mimeType: 'text/csv', buffer: content });
      await page.getByTestId('csv-file-summary').getByText(`${(content.length / 1024).toFixed(1)} KB • 5 rows found`).waitFor();
      assert.equal(await page.getByTestId('csv-preview-row').count(), 5);
      await page.getByRole('button', { name: 'Import Catalog (5 Items)' }).click();
      await page.getByText('Import Completed Successfully!').waitFor();
      await page.getByText('Successfully imported 5 menu items directly into your active catalog!').waitFor();
      await page.getByRole('button', { name: 'Done & Refresh Menu' }).click();
      await row(page, 'Mango Shake').waitFor();

      const { items } = await serviceMenu(seed);
      assert.deepEqual(templateRows(items), TEMPLATE_ITEMS);
      assert.ok(items.filter((i) => TEMPLATE_ITEMS.some(([n]) => n === i.name)).every((i) => i.isAvailable === true));
    } finally {
      await context.close();
    }
  });
});

describe('menu offline', () => {
  test('item created and edited, template imported and an item deleted offline reach the service on reconnection', async () => {
    const seed = await seedOnce(env.service, { menu: { Starters: [['Paneer Tikka', 220], ['Veg Spring Roll', 160]], Pizza: [] } });
    const { context, page, dialogs } = await signedInPage(env.browser, seed.admin);
    try {
      await openMenu(page);
      await context.setOffline(true);

      await page.getByRole('button', { name: 'Add Item' }).click();
      const form = page.getByRole('dialog');
      await form.getByLabel('Item Name').fill('Masala Dosa');
      await form.getByLabel('Price').fill('90');
      await form.getByLabel('Category').selectOption({ label: 'Starters' });
      await form.getByRole('button', { name: 'Create Item' }).click();
      await row(page, 'Masala Dosa').waitFor();
      await row(page, 'Masala Dosa').hover();
      await page.getByRole('button', { name: 'Edit Masala Dosa' }).click();
      await form.getByLabel('Price').fill('95');
      await form.getByRole('button', { name: 'Update Item' }).click();
      await row(page, 'Masala Dosa').getByText('₹95.00').waitFor();

      await page.getByRole('button', { name: 'Import CSV' }).click();
      await page.getByTestId('csv-file-input').setInputFiles({
        name: 'menu_template.csv',
        mimeType: 'text/csv',
        buffer: Buffer.from(TEMPLATE, 'utf8'),
      });
      await page.getByRole('button', { name: 'Import Catalog (5 Items)' }).click();
      await page.getByText('Offline mode: Successfully queued 5 items for synchronization!').waitFor();
      await page.getByRole('button', { name: 'Done & Refresh Menu' }).click();
      await row(page, 'Margarita Pizza').waitFor();

      await row(page, 'Veg Spring Roll').hover();
      await page.getByRole('button', { name: 'Delete Veg Spring Roll' }).click();
      await row(page, 'Veg Spring Roll').waitFor({ state: 'detached' });

      await row(page, 'Paneer Tikka').getByRole('checkbox').check();
      await page.getByRole('button', { name: 'Delete Selected (1)' }).click();
      await sawDialog(dialogs, 'Bulk delete in offline mode is not fully supported yet. Please reconnect to internet.');
      await row(page, 'Paneer Tikka').waitFor();

      const entries = await queued(page);
      assert.deepEqual(
        entries.map(([type, payload]) => `${type}:${payload.name ?? ''}`),
        [
          'CREATE_MENU_ITEM:Masala Dosa',
          // "Pizza" exists already, so the pizza row reuses it.
          'CREATE_MENU_ITEM:Margarita Pizza',
          'CREATE_CATEGORY:Burgers',
          'CREATE_MENU_ITEM:Veg Burger',
          'CREATE_CATEGORY:Snacks',
          'CREATE_MENU_ITEM:French Fries',
          'CREATE_CATEGORY:Beverages',
          'CREATE_MENU_ITEM:Mango Shake',
          'CREATE_CATEGORY:Desserts',
          'CREATE_MENU_ITEM:Chocolate Brownie',
          'DELETE_MENU_ITEM:',
        ],
      );
      assert.equal(entries[0][1].price, 95);

      await reconnectAndSync(context, page);
      const { items, categories } = await serviceMenu(seed);
      const dosa = items.find((i) => i.name === 'Masala Dosa');
      assert.deepEqual([dosa.price, dosa.category?.name, dosa.id], [95, 'Starters', entries[0][1].id]);
      assert.deepEqual(templateRows(items), TEMPLATE_ITEMS);
      assert.equal(items.some((i) => i.name === 'Veg Spring Roll'), false);
      assert.equal(categories.filter((c) => c.name === 'Pizza').length, 1);
    } finally {
      await context.close();
    }
  });
});
