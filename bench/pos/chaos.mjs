#!/usr/bin/env node
// Offline/online chaos run of the POS against the real service: a seeded random sequence of operations
// (place, update, complete, delete) taken through the screen in Chromium, with network drops and page
// reloads between them. Afterwards the service is compared with what the terminal did: orders lost,
// orders duplicated or left over, line lists that differ, and totals that are not exact. Then the same
// with two terminals on the same tables and stuck phases (chaosTwoTerminals.mjs): dish lines lost or
// duplicated, and the time both queues took to drain.
//
//   ZK_CLOUD_BIN=... ZK_UI_DIST=... node bench/pos/chaos.mjs [--seed N] [--ops N] [--terminals 1|2|both] [--max-seconds N]
//     [--two-ops N (two-terminal operations, 60 by default)] [--windows 2 (terminal A in two windows)]
import { newContext, presetSession, seedRestaurant, startEnvironment } from '../../e2e/lib/harness.mjs';
import { runTwoTerminals } from './chaosTwoTerminals.mjs';
import {
  addItem,
  answerDialogs,
  cartLines,
  closePreview,
  localJson,
  openPos,
  preview,
  serviceOrders,
  serviceTables,
  setGst,
  stubPrint,
} from '../../e2e/pos/posPage.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const SEED = option('seed', Number(process.env.ZK_CHAOS_SEED ?? 7));
const OPS = option('ops', 200);
const TERMINALS = args.includes('--terminals') ? args[args.indexOf('--terminals') + 1] : 'both';
// Each run stops taking new operations after this long, so the whole benchmark stays bounded.
const MAX_SECONDS = option('max-seconds', 600);
const GST = 5;
const COUPON_PERCENT = 10;
const MENU = [
  ['Paneer Tikka', 220],
  ['Veg Spring Roll', 160],
  ['Dal Makhani', 260],
  ['Butter Naan', 45],
  ['Masala Chai', 30],
  ['Gulab Jamun', 90],
];
const TABLES = ['1', '2', '3', '4', '5', '6', '7', '8'];
const PRICE = Object.fromEntries(MENU);

// mulberry32: small, seeded, good enough to pick operations.
function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = rng(SEED);
const pick = (list) => list[Math.floor(random() * list.length)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function expectedTotals(lines, coupon) {
  const subtotal = Object.entries(lines).reduce((sum, [name, qty]) => sum + PRICE[name] * qty, 0);
  const discount = coupon ? (COUPON_PERCENT / 100) * subtotal : 0;
  const taxable = subtotal - discount;
  const tax = (GST / 100) * taxable;
  return { subtotal, discount, tax, total: taxable + tax };
}

const signature = (status, lines) =>
  `${status}|${Object.entries(lines)
    .filter(([, q]) => q > 0)
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([n, q]) => `${n}x${q}`)
    .join(',')}`;

async function main() {
  const started = Date.now();
  const env = await startEnvironment();
  const counts = { place: 0, update: 0, complete: 0, delete: 0, drops: 0, reconnects: 0, reloads: 0, failedOps: 0, cartMismatches: 0 };
  try {
    const seed = await seedRestaurant(env.service, { tables: TABLES, menu: { Kitchen: MENU }, coupons: [['SAVE10', COUPON_PERCENT]], staff: false });
    await setGst(env.service, seed.admin.token, seed.restaurant, GST);
    const tableIds = Object.fromEntries(seed.tables.map((t) => [String(t.number), t.id]));

    const history = Object.fromEntries(TABLES.map((n) => [n, []]));
    const context = await newContext(env.browser);
    await presetSession(context, seed.admin);
    await stubPrint(context);
    const page = await context.newPage();
    const dialogs = answerDialogs(page);
    const syncProblems = [];
    page.on('console', async (message) => {
      const text = message.text();
      if (!/Permanent error|Sync error|Failed to sync/.test(text)) return;
      const details = await Promise.all(message.args().map((arg) => arg.jsonValue().catch(() => '?')));
      syncProblems.push(`#${history.__op} ${JSON.stringify(details).slice(0, 600)}`);
    });
    await openPos(page, env.service);
    await page.waitForFunction((r) => localStorage.getItem(`pos_coupons_${r}`) !== null, seed.restaurant.id);

    // What the terminal did: per table the open session, and every session ever opened.
    const open = new Map();
    const sessions = [];
    const note = (number, text) => history[number].push(`#${history.__op} ${online ? 'online' : 'OFFLINE'} ${text}`);
    let online = true;

    const overlaysAway = async () => {
      if (await preview(page).isVisible()) await closePreview(page);
      const occupied = page.getByTestId('occupied-dialog');
      if (await occupied.isVisible()) await occupied.getByRole('button', { name: 'Add More Order' }).click();
    };

    const cartAsObject = async () => Object.fromEntries(await cartLines(page));

    const selectTable = async (number, expectLines) => {
      await overlaysAway();
      if (!(await page.getByTestId('table-picker').isVisible())) await page.getByTestId('table-button').click();
      await page.getByTestId(`pick-table-${number}`).click();
      const occupied = page.getByTestId('occupied-dialog');
      if (expectLines) {
        await occupied.getByRole('button', { name: 'Add More Order' }).click();
        const want = signature('', expectLines);
        try {
          await page.waitForFunction(
            (w) => {
              const rows = [...document.querySelectorAll('[data-testid="cart-line"]')].map((row) => [
                row.querySelector('[data-testid="cart-line-name"]').innerText,
                Number(row.querySelector('[data-testid="cart-line-qty"]').innerText),
              ]);
              const got = `|${rows
                .sort(([a], [b]) => a.localeCompare(b))
                .map(([n, q]) => `${n}x${q}`)
                .join(',')}`;
              return got === w;
            },
            want,
            { timeout: 8000 },
          );
        } catch {
          counts.cartMismatches += 1;
          note(number, `cart mismatch: wanted ${want}, shown ${signature('', await cartAsObject())}`);
        }
      } else {
        await page.waitForFunction(() => document.querySelectorAll('[data-testid="cart-line"]').length === 0, null, { timeout: 8000 }).catch(() => {});
      }
    };

    const place = async (label) => {
      const from = dialogs.messages.length;
      const lines = await cartAsObject();
      await page.getByRole('button', { name: /^(Place Order|Update Order)$/ }).click();
      const outcome = await Promise.race([
        preview(page).waitFor({ timeout: 10000 }).then(() => 'ok'),
        dialogs.waitFor(/^Failed/, { from, timeout: 10000 }).then(() => 'failed'),
      ]);
      if (outcome !== 'ok') {
        counts.failedOps += 1;
        console.log(`  ${label} failed: ${dialogs.messages.slice(from).join(' / ')}`);
        return null;
      }
      await closePreview(page);
      return lines;
    };

    for (let op = 0; op < OPS && Date.now() - started < MAX_SECONDS * 1000; op += 1) {
      history.__op = op;
      // Chaos between operations.
      const chaos = random();
      if (chaos < 0.15) {
        online = !online;
        await context.setOffline(!online);
        await page.waitForFunction((on) => navigator.onLine === on, online);
        counts[online ? 'reconnects' : 'drops'] += 1;
        for (const n of TABLES) history[n].push(`#${op} ${online ? 'reconnect' : 'drop'}`);
      } else if (chaos < 0.22 && online) {
        for (const n of TABLES) history[n].push(`#${op} reload`);
        await page.reload();
        await page.getByTestId('pos-screen').waitFor();
        counts.reloads += 1;
      }

      const empty = TABLES.filter((n) => !open.has(n));
      const busy = TABLES.filter((n) => open.has(n));
      let kind = pick(['place', 'place', 'place', 'update', 'update', 'complete', 'complete', 'delete']);
      if (kind === 'place' && empty.length === 0) kind = 'complete';
      if (kind !== 'place' && busy.length === 0) kind = 'place';
      counts[kind] += 1;

      if (kind === 'place') {
        const number = pick(empty);
        await selectTable(number, null);
        for (let k = 1 + Math.floor(random() * 3); k > 0; k -= 1) await addItem(page, pick(MENU)[0], 1 + Math.floor(random() * 2));
        const coupon = random() < 0.3;
        if (coupon) {
          await page.getByPlaceholder('ENTER COUPON CODE').fill('save10');
          await page.getByRole('button', { name: 'Apply' }).click();
          await page.getByText(/^Coupon SAVE10 (applied successfully!|validated successfully offline!)$/).waitFor();
        }
        const lines = await place(`place on ${number}`);
        note(number, `place ${signature('', lines ?? {})}${lines ? '' : ' FAILED'}`);
        if (lines) {
          const session = { table: number, lines, coupon, outcome: 'PENDING', method: null, openedOffline: !online };
          open.set(number, session);
          sessions.push(session);
        }
      } else if (kind === 'update') {
        const number = pick(busy);
        const session = open.get(number);
        await selectTable(number, session.lines);
        if (random() < 0.35) {
          const line = page.getByTestId('cart-line').nth(Math.floor(random() * (await page.getByTestId('cart-line').count())));
          await line.getByRole('button', { name: 'Decrease' }).click();
        }
        for (let k = 1 + Math.floor(random() * 2); k > 0; k -= 1) await addItem(page, pick(MENU)[0]);
        const couponShown = (await page.getByTestId('coupon-box').innerText({ timeout: 1000 }).catch(() => '-')).replace(/\s+/g, ' ');
        const lines = await place(`update on ${number}`);
        note(number, `update ${signature('', lines ?? {})}${lines ? '' : ' FAILED'} coupon: ${couponShown}`);
        if (lines) session.lines = lines;
      } else if (kind === 'complete') {
        const number = pick(busy);
        const session = open.get(number);
        await selectTable(number, session.lines);
        const method = pick(['CASH', 'UPI', 'CARD']);
        const label = { CASH: '💵 Cash Payment', UPI: '📱 UPI / QR Code', CARD: '💳 Card Payment' }[method];
        const from = dialogs.messages.length;
        await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
        await page.getByTestId('payment-dialog').getByRole('button', { name: label }).click();
        const outcome = await Promise.race([
          page.waitForFunction(() => document.querySelector('[data-testid="pos-ticket-preview"]')?.innerText.includes('PAID / FINAL'), null, { timeout: 10000 }).then(() => 'ok'),
          dialogs.waitFor(/^Failed|^No active/, { from, timeout: 10000 }).then(() => 'failed'),
        ]);
        note(number, `complete ${method} ${outcome}`);
        if (outcome === 'ok') {
          session.outcome = 'COMPLETED';
          session.method = method;
          open.delete(number);
          await closePreview(page);
        } else {
          counts.failedOps += 1;
          console.log(`  complete on ${number} failed: ${dialogs.messages.slice(from).join(' / ')}`);
        }
      } else {
        const number = pick(busy);
        const session = open.get(number);
        await selectTable(number, null);
        const occupied = page.getByTestId('occupied-dialog');
        const from = dialogs.messages.length;
        await occupied.getByRole('button', { name: 'Delete Order & Clear Table' }).click();
        const text = await dialogs.waitFor(/^Order deleted|^Failed/, { from });
        note(number, `delete ${text}`);
        if (text.startsWith('Order deleted')) {
          session.outcome = 'DELETED';
          open.delete(number);
        } else {
          counts.failedOps += 1;
          console.log(`  delete on ${number} failed: ${text}`);
        }
      }
    }

    // Back online; let the queue drain (the sync button starts a pass when one is not running).
    if (!online) {
      await context.setOffline(false);
      counts.reconnects += 1;
    }
    const deadline = Date.now() + 60000;
    for (;;) {
      const queue = (await localJson(page, 'offline_sync_queue')) ?? [];
      if (queue.length === 0) break;
      if (Date.now() > deadline) throw new Error(`queue did not drain: ${JSON.stringify(queue.map((e) => e.type))}`);
      const button = page.getByRole('button', { name: /Orders? to Sync/ });
      if (await button.isEnabled({ timeout: 500 }).catch(() => false)) await button.click({ timeout: 1000 }).catch(() => {});
      await sleep(500);
    }

    // Compare the service with what the terminal did.
    const orders = await serviceOrders(env.service, seed.admin.token, seed.restaurant.id);
    const tables = await serviceTables(env.service, seed.admin.token, seed.restaurant.id);
    const result = { lost: 0, duplicated: 0, wrongLines: 0, wrongTotals: 0, wrongPayment: 0, tableStateErrors: 0 };
    for (const number of TABLES) {
      const tableId = tableIds[number];
      const want = sessions.filter((s) => s.table === number && s.outcome !== 'DELETED');
      const have = orders.filter((o) => o.tableId === tableId);
      const unmatchedHave = [...have];
      const unmatchedWant = [];
      for (const session of want) {
        const sig = `${signature(session.outcome, session.lines)}|${session.coupon ? 'SAVE10' : ''}`;
        const at = unmatchedHave.findIndex((o) => {
          const lines = {};
          for (const line of o.items ?? []) {
            const name = line.menuItem?.name ?? line.menuItemName ?? line.name;
            lines[name] = (lines[name] ?? 0) + Number(line.quantity);
          }
          return `${signature(o.status, lines)}|${o.couponCode ?? ''}` === sig;
        });
        if (at < 0) {
          unmatchedWant.push(session);
          continue;
        }
        const [order] = unmatchedHave.splice(at, 1);
        const expected = expectedTotals(session.lines, session.coupon);
        const exact =
          Math.abs(Number(order.totalAmount) - expected.subtotal) < 1e-9 &&
          Math.abs(Number(order.discountAmount) - expected.discount) < 1e-9 &&
          Math.abs(Number(order.taxAmount) - expected.tax) < 1e-9 &&
          Math.abs(Number(order.finalAmount) - expected.total) < 1e-9;
        if (!exact) {
          result.wrongTotals += 1;
          console.log(
            `  table ${number}: totals ${JSON.stringify([order.totalAmount, order.discountAmount, order.taxAmount, order.finalAmount, order.couponCode])} ` +
              `where the terminal priced ${JSON.stringify([expected.subtotal, expected.discount, expected.tax, expected.total, session.coupon ? 'SAVE10' : null])}`,
          );
          if (process.env.ZK_CHAOS_VERBOSE) console.log(`  table ${number} history:\n    ${history[number].join('\n    ')}`);
        }
        if (session.outcome === 'COMPLETED' && order.paymentMethod !== session.method) result.wrongPayment += 1;
      }
      const paired = Math.min(unmatchedWant.length, unmatchedHave.length);
      result.wrongLines += paired;
      result.lost += unmatchedWant.length - paired;
      result.duplicated += unmatchedHave.length - paired;
      if (paired || unmatchedWant.length || unmatchedHave.length) {
        if (process.env.ZK_CHAOS_VERBOSE) console.log(`  table ${number} history:\n    ${history[number].join('\n    ')}`);
        console.log(`  table ${number}: terminal ${JSON.stringify(unmatchedWant.map((s) => signature(s.outcome, s.lines)))}`);
        console.log(`  table ${number}: service  ${JSON.stringify(unmatchedHave.map((o) => `${o.status}|${(o.items ?? []).map((l) => `${l.menuItem?.name}x${l.quantity}`).join(',')}`))}`);
      }
      const table = tables.find((t) => t.id === tableId);
      const shouldBeOccupied = open.has(number);
      if ((table.status === 'OCCUPIED') !== shouldBeOccupied) result.tableStateErrors += 1;
    }

    const discarded = syncProblems.filter((line) => line.includes('Permanent error')).length;
    if (process.env.ZK_CHAOS_VERBOSE && syncProblems.length) console.log(`replay problems seen:\n  ${syncProblems.join('\n  ')}`);
    const kept = sessions.filter((s) => s.outcome !== 'DELETED').length;
    console.log(`chaos run, seed ${SEED}, ${OPS} operations in ${((Date.now() - started) / 1000).toFixed(0)} s`);
    console.log(
      `operations: ${counts.place} place, ${counts.update} update, ${counts.complete} complete, ${counts.delete} delete; ` +
        `${counts.drops} network drops, ${counts.reconnects} reconnects, ${counts.reloads} reloads; ` +
        `${counts.failedOps} operations reported failure; ${counts.cartMismatches} carts that did not show the table's order`,
    );
    console.log(`replay: ${discarded} queued entries refused for good and dropped (creates re-sent at start-up are expected here)`);
    console.log(
      `orders: terminal ${sessions.length} opened (${kept} kept, ${sessions.length - kept} deleted, ` +
        `${sessions.filter((s) => s.openedOffline).length} opened offline); service holds ${orders.length}`,
    );
    console.log(
      `lost ${result.lost}, duplicated ${result.duplicated}, wrong lines ${result.wrongLines}, ` +
        `wrong totals ${result.wrongTotals}, wrong payment ${result.wrongPayment}, table state errors ${result.tableStateErrors}`,
    );
    await context.close();
    const clean = Object.values(result).every((n) => n === 0) && counts.cartMismatches === 0;
    process.exitCode = clean ? 0 : 2;
  } finally {
    await env.close();
  }
}

async function run() {
  if (TERMINALS !== '2') await main();
  if (TERMINALS !== '1') {
    const clean = await runTwoTerminals({ seed: SEED, ops: option('two-ops', Math.min(OPS, 60)), random, maxSeconds: MAX_SECONDS, windows: option('windows', 1) });
    if (!clean) process.exitCode = 2;
  }
}

run().catch((error) => {
  console.error(error);
  process.exit(1);
});
