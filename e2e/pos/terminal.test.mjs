// The real terminal under a private Xvfb display, signed in against the real service, with a saved
// printer and a log folder: an order placed on the POS screen, its KOT and bill printed from the
// preview, then paid and its bill printed again. The print jobs are captured by the terminal
// (ZAYKORA_PRINT_CAPTURE_DIR) after the printer name is checked against a private CUPS scheduler.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { seedRestaurant } from '../lib/harness.mjs';
import { TerminalRig, missingForTerminal } from '../lib/terminal.mjs';
import { serviceOrder, serviceTable, setGst } from './posPage.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const PRINTER = 'ZK80_Counter';
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

const missing = missingForTerminal();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rig = new TerminalRig('zk-pos-terminal-');
let service;
let printer;
let work;
let seed;

async function eventually(check, what, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

before(async () => {
  if (missing.length) return;
  ({ service, printer, work, seed } = await rig.start({
    queue: PRINTER,
    prepare: async (cloud) => {
      const seeded = await seedRestaurant(cloud, {
        staff: false,
        tables: ['7'],
        menu: { Kitchen: [['Paneer Tikka', 220], ['Butter Naan', 45]] },
        coupons: [],
      });
      await setGst(cloud, seeded.admin.token, seeded.restaurant, 5);
      return seeded;
    },
  }));
});

after(() => rig.stop());

test('the terminal prints the order\'s KOT and bills and logs the order', { skip: missing.length ? `missing: ${missing.join(', ')}` : false, timeout: 180000 }, async () => {
  const folder = join(work, 'orders');
  const capture = join(work, 'capture');
  mkdirSync(folder);
  mkdirSync(capture);
  const config = {
    apiUrl: service.apiUrl,
    token: seed.admin.token,
    user: seed.admin.user,
    printer: PRINTER,
    folder,
    table: '7',
    items: [
      ['Paneer Tikka', 2],
      ['Butter Naan', 3],
    ],
  };
  const script = rig.writePageScript(work, 'ZK_POS_TERMINAL', config, join(here, 'terminal-page.js'));
  const host = rig.startHost({ dir: work, script, env: { ZAYKORA_PRINT_CAPTURE_DIR: capture } });
  const reported = (name) => {
    const match = [...host.output.matchAll(/E2E (\S+(?: \S+)*?) ((?:null|".*"|\[.*\]|\{.*\}))\s*$/gm)].find((m) => m[1] === name);
    return match ? JSON.parse(match[2]) : undefined;
  };

  try {
    await eventually(() => /E2E (DONE|FAILED)/.test(host.output) || host.exitCode !== null, 'the end of the page script', 120000);
    assert.match(host.output, /E2E DONE/, host.output);
    assert.equal(reported('kot'), '✅ KOT sent to printer!');
    assert.equal(reported('bill'), '✅ Bill sent to printer!');
    assert.equal(reported('paid bill'), '✅ Bill sent to printer!');
    assert.doesNotMatch(host.output, /E2E browser print/);

    const { currentOrderId } = await serviceTable(service, seed.admin.token, seed.restaurant.id, '7');
    assert.equal(currentOrderId, null, 'the table is free after payment');
    const { body: orders } = await service.request('GET', '/orders', { token: seed.admin.token, query: { restaurantId: seed.restaurant.id } });
    assert.equal(orders.length, 1);
    const order = (await serviceOrder(service, seed.admin.token, orders[0].id)).body;
    assert.equal(String(order.billNumber), reported('bill number'));
    assert.equal(order.status, 'COMPLETED');
    assert.ok(order.items.every((line) => line.kotPrintedQuantity === line.quantity), 'the KOT marked every line printed');

    // Three jobs, in order: the kitchen ticket, the draft bill, the paid bill; none reached the printer.
    const jobs = readdirSync(capture).sort();
    assert.deepEqual(jobs, ['000001.bin', '000002.bin', '000003.bin']);
    const [kot, bill, paid] = jobs.map((name) => readFileSync(join(capture, name)).toString('utf8'));
    assert.match(kot, /\*\* KITCHEN ORDER TICKET \*\*/);
    assert.match(kot, new RegExp(`TABLE  : 7 +BILL NO: #${order.billNumber}\\n`));
    assert.match(kot, /PANEER TIKKA +x2\n/);
    assert.match(kot, /BUTTER NAAN +x3\n/);
    assert.doesNotMatch(kot, /Rs\./);
    for (const ticket of [bill, paid]) {
      assert.match(ticket, new RegExp(`BILL NO: #${order.billNumber}`));
      assert.match(ticket, /PANEER TIKKA/);
      // New restaurants bill in PAISA: each GST half of 14.375 is 14.38.
      assert.match(ticket, /NET {2}Rs\. *603\.76/);
      assert.match(ticket, /Powered by Zaykora/);
    }
    assert.equal(printer.jobs.length, 0);

    // The month's log holds the order placed and then paid.
    const now = new Date();
    const log = join(folder, 'LocalOrders', `${MONTHS[now.getUTCMonth()]}_${now.getUTCFullYear()}_Orders.csv`);
    const rows = readFileSync(log, 'utf8').trimEnd().split('\n');
    assert.equal(rows[0], 'Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final Amount,Payment Method,Status,Items');
    const mine = rows.filter((row) => row.includes(`"${order.id}"`));
    assert.equal(mine.length, 2);
    assert.match(mine[0], new RegExp(`^${order.billNumber},"${order.id}",".+","7",575,28.76,603.76,"CASH","PENDING","Paneer Tikka \\(x2\\); Butter Naan \\(x3\\)"$`));
    assert.match(mine[1], /,"CASH","COMPLETED",/);
  } catch (error) {
    error.message += `\n--- terminal output ---\n${host.output.slice(-4000)}`;
    throw error;
  } finally {
    await rig.stopChild(host);
  }
});
