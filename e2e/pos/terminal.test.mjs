// The real terminal under a private Xvfb display, signed in against the real service, with a saved
// printer and a log folder: an order placed on the POS screen, its KOT and bill printed from the
// preview, then paid and its bill printed again. The print jobs are captured by the terminal
// (ZAYKORA_PRINT_CAPTURE_DIR) after the printer name is checked against a private CUPS scheduler.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { seedRestaurant, startService, withTimeout } from '../lib/harness.mjs';
import { CUPSD, startPrivateCups, startSocketPrinter } from '../admin-dashboard/privateCups.mjs';
import { serviceOrder, serviceTable, setGst } from './posPage.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const HOST_BIN = process.env.ZK_HOST_BIN || resolve(here, '../../build/zaykora');
const XVFB = '/usr/bin/Xvfb';
const PRINTER = 'ZK80_Counter';
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

const missing = [
  [existsSync(HOST_BIN), `terminal binary ${HOST_BIN} (set ZK_HOST_BIN)`],
  [CUPSD !== null, 'cupsd'],
  [existsSync(XVFB), 'Xvfb'],
]
  .filter(([present]) => !present)
  .map(([, what]) => what);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const started = [];
let service;
let cups;
let printer;
let work;
let display;
let seed;

function startChild(command, args, options) {
  const child = spawn(command, args, options);
  started.push(child);
  return child;
}

async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(10000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

async function eventually(check, what, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function startXvfb() {
  const xvfb = startChild(XVFB, ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let number = '';
  await withTimeout(
    new Promise((resolveNumber, reject) => {
      xvfb.stdio[3].on('data', (chunk) => {
        number += chunk;
        if (number.includes('\n')) resolveNumber();
      });
      xvfb.once('exit', () => reject(new Error('Xvfb ended at start')));
    }),
    15000,
    'Xvfb to report its display',
  );
  return `:${number.trim()}`;
}

before(async () => {
  if (missing.length) return;
  work = mkdtempSync(join(tmpdir(), 'zk-pos-terminal-'));
  service = await startService({ extraArgs: ['--cors-origins', 'zaykora://localhost'] });
  seed = await seedRestaurant(service, {
    staff: false,
    tables: ['7'],
    menu: { Kitchen: [['Paneer Tikka', 220], ['Butter Naan', 45]] },
    coupons: [],
  });
  await setGst(service, seed.admin.token, seed.restaurant, 5);
  printer = await startSocketPrinter();
  cups = await startPrivateCups();
  cups.addRawQueue(PRINTER, printer.uri);
  display = await startXvfb();
});

after(async () => {
  for (const child of started.reverse()) await stopChild(child);
  await cups?.stop();
  await printer?.close();
  await service?.stop();
  if (work) rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }); // web processes may still be writing their caches
});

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
  const script = join(work, 'page.js');
  writeFileSync(script, `var ZK_POS_TERMINAL = ${JSON.stringify(config)};\n${readFileSync(join(here, 'terminal-page.js'), 'utf8')}`);

  const host = startChild(HOST_BIN, [], {
    env: {
      PATH: process.env.PATH,
      DISPLAY: display,
      HOME: join(work, 'home'),
      XDG_DATA_HOME: join(work, 'data'),
      XDG_CACHE_HOME: join(work, 'cache'),
      XDG_CONFIG_HOME: join(work, 'config'),
      XDG_RUNTIME_DIR: work,
      TMPDIR: work,
      NO_AT_BRIDGE: '1',
      GSETTINGS_BACKEND: 'memory',
      CUPS_SERVER: cups.socket,
      ZAYKORA_PRINT_CAPTURE_DIR: capture,
      ZAYKORA_TEST_PAGE_SCRIPT: script,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  host.stdout.on('data', (chunk) => (output += chunk));
  host.stderr.on('data', (chunk) => (output += chunk));
  const reported = (name) => {
    const match = [...output.matchAll(/E2E (\S+(?: \S+)*?) ((?:null|".*"|\[.*\]|\{.*\}))\s*$/gm)].find((m) => m[1] === name);
    return match ? JSON.parse(match[2]) : undefined;
  };

  try {
    await eventually(() => /E2E (DONE|FAILED)/.test(output) || host.exitCode !== null, 'the end of the page script', 120000);
    assert.match(output, /E2E DONE/, output);
    assert.equal(reported('kot'), '✅ KOT sent to printer!');
    assert.equal(reported('bill'), '✅ Bill sent to printer!');
    assert.equal(reported('paid bill'), '✅ Bill sent to printer!');
    assert.doesNotMatch(output, /E2E browser print/);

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
      assert.match(ticket, /NET {2}Rs\. *603\.75/);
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
    assert.match(mine[0], new RegExp(`^${order.billNumber},"${order.id}",".+","7",575,28.75,603.75,"CASH","PENDING","Paneer Tikka \\(x2\\); Butter Naan \\(x3\\)"$`));
    assert.match(mine[1], /,"CASH","COMPLETED",/);
  } catch (error) {
    error.message += `\n--- terminal output ---\n${output.slice(-4000)}`;
    throw error;
  } finally {
    await stopChild(host);
  }
});
