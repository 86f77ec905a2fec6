// The real terminal window under a private Xvfb display, with a private CUPS scheduler and the real
// cloud service: "Auto-Detect Printers" lists the test printer, "Save Printer" stores it, a KOT printed
// from the POS reaches the printer and the order log appears in the chosen folder; "Browse Folder" sets
// that folder through the GTK dialog, answered with xdotool.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { seedRestaurant, startService, withTimeout } from '../lib/harness.mjs';
import { CUPSD, startPrivateCups, startSocketPrinter } from './privateCups.mjs';
import { eventually } from './fixtures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const HOST_BIN = process.env.ZK_HOST_BIN || resolve(here, '../../build/zaykora');
const XVFB = '/usr/bin/Xvfb';
const XDOTOOL = '/usr/bin/xdotool';
const PRINTER = 'ZK80_Kitchen';
const ITEM = 'Paneer Tikka';

const missing = [
  [existsSync(HOST_BIN), `terminal binary ${HOST_BIN} (set ZK_HOST_BIN)`],
  [CUPSD !== null, 'cupsd'],
  [existsSync(XVFB), 'Xvfb'],
  [existsSync(XDOTOOL), 'xdotool'],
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

/** Starts a child that is stopped by pid at the end. */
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

/**
 * Answers the open folder dialog the way a user would: Ctrl+L, type the folder's path (the trailing
 * slash opens it in the chooser), then "Select" (Alt+S), which chooses the open folder.
 */
function answerFolderDialog(folder) {
  const env = { ...process.env, DISPLAY: display };
  const run = (...args) => {
    const result = spawnSync(XDOTOOL, args, { env, timeout: 20000, encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${result.stderr}`);
    return result.stdout.trim();
  };
  const window = run('search', '--sync', '--onlyvisible', '--name', 'Select Local Orders Storage Folder').split('\n')[0];
  run('windowfocus', '--sync', window);
  // Each step waits for the chooser to settle; keys sent while it rebuilds its view are lost.
  run('sleep', '1');
  run('key', '--clearmodifiers', 'ctrl+l');
  run('sleep', '1');
  run('type', '--delay', '40', `${folder}/`);
  run('sleep', '1');
  run('key', '--clearmodifiers', 'alt+s');
}

before(async () => {
  if (missing.length) return;
  work = mkdtempSync(join(tmpdir(), 'zk-terminal-e2e-'));
  // The terminal's page origin must be allowed by the service.
  service = await startService({ extraArgs: ['--cors-origins', 'zaykora://localhost'] });
  seed = await seedRestaurant(service, { staff: false, tables: ['1'], coupons: [] });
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

const skip = missing.length ? `missing: ${missing.join(', ')}` : false;

/**
 * Runs the terminal once with the page script taking `steps`; answers its reports by name. Calls
 * `onFolderDialog` when the page is about to open the folder dialog.
 */
async function runTerminal(config, { onFolderDialog, runName }) {
  const runDir = join(work, runName);
  mkdirSync(runDir);
  // The chooser opens on a folder listing (not on "Recent", where a typed folder is not taken).
  mkdirSync(join(runDir, 'config', 'glib-2.0', 'settings'), { recursive: true });
  writeFileSync(join(runDir, 'config', 'glib-2.0', 'settings', 'keyfile'), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
  const script = join(runDir, 'page.js');
  writeFileSync(script, `var ZK_TERMINAL_E2E = ${JSON.stringify(config)};\n${readFileSync(join(here, 'terminal-page.js'), 'utf8')}`);
  const host = startChild(HOST_BIN, [], {
    env: {
      PATH: process.env.PATH,
      DISPLAY: display,
      HOME: join(runDir, 'home'),
      XDG_DATA_HOME: join(runDir, 'data'),
      XDG_CACHE_HOME: join(runDir, 'cache'),
      XDG_CONFIG_HOME: join(runDir, 'config'),
      XDG_RUNTIME_DIR: runDir,
      TMPDIR: runDir,
      NO_AT_BRIDGE: '1',
      // GTK keeps its chooser settings in a file under the temporary XDG_CONFIG_HOME (no dconf service).
      GSETTINGS_BACKEND: 'keyfile',
      CUPS_SERVER: cups.socket,
      ZAYKORA_TEST_PAGE_SCRIPT: script,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  host.stdout.on('data', (chunk) => (output += chunk));
  host.stderr.on('data', (chunk) => (output += chunk));
  const waitLine = (pattern, what, ms) =>
    eventually(() => pattern.test(output) || host.exitCode !== null, what, ms).then(() => {
      if (!pattern.test(output)) throw new Error(`terminal ended before ${what}`);
    });
  try {
    if (onFolderDialog) {
      await waitLine(/E2E folder dialog null/, 'the folder dialog step', 60000);
      onFolderDialog();
    }
    await waitLine(/E2E (DONE|FAILED)/, 'the end of the page script', 90000);
    const failure = /E2E FAILED (.*)/.exec(output);
    if (failure) throw new Error(`page script failed: ${failure[1]}`);
    const reports = new Map();
    for (const match of output.matchAll(/CONSOLE LOG E2E (.+?) (null|".*"|\[.*\])\s*$/gm)) {
      reports.set(match[1], JSON.parse(match[2]));
    }
    return reports;
  } catch (error) {
    error.message += `\n--- terminal output (last lines) ---\n${output.split('\n').filter((l) => !/dconf|^\s*$/.test(l)).slice(-40).join('\n')}`;
    throw error;
  } finally {
    await stopChild(host);
  }
}

const baseConfig = () => ({
  apiUrl: service.apiUrl,
  token: seed.admin.token,
  user: seed.admin.user,
  printer: PRINTER,
  table: '1',
  item: ITEM,
});

test('the terminal detects and saves the printer, prints a KOT to it and logs the order', { skip, timeout: 180000 }, async () => {
  const folder = join(work, 'orders');
  mkdirSync(folder);
  const reports = await runTerminal({ ...baseConfig(), folder, steps: ['printer', 'kot'] }, { runName: 'print' });

  assert.deepEqual(reports.get('printers'), [PRINTER]);
  assert.equal(reports.get('detect message'), '✅ Found 1 printer(s). Select one below.');
  assert.equal(reports.get('stored printer'), PRINTER);
  assert.equal(reports.get('save message'), `✅ Printer "${PRINTER}" saved! KOT & Bill will now print directly to it.`);
  assert.equal(reports.get('kot'), '✅ KOT sent to printer!');

  // The kitchen ticket reached the printer through the scheduler.
  await eventually(() => printer.jobs.length > 0, 'the job at the socket printer', 30000);
  assert.match(printer.jobs[0].toString('utf8'), new RegExp(ITEM.toUpperCase()));

  // The placed order was appended to this month's log in the folder.
  const { body: tables } = await service.request('GET', '/tables', {
    token: seed.admin.token,
    query: { restaurantId: seed.restaurant.id },
  });
  const orderId = tables[0].currentOrderId;
  assert.ok(orderId, 'table 1 holds the placed order');
  const logFolder = join(folder, 'LocalOrders');
  const logs = readdirSync(logFolder).filter((name) => name.endsWith('_Orders.csv'));
  assert.equal(logs.length, 1, `one monthly log in ${logFolder}`);
  assert.match(readFileSync(join(logFolder, logs[0]), 'utf8'), new RegExp(orderId));
});

test('"Browse Folder" takes the folder chosen in the GTK dialog', { skip, timeout: 180000 }, async () => {
  const folder = join(work, 'chosen');
  mkdirSync(folder);
  const reports = await runTerminal(
    { ...baseConfig(), steps: ['folder'] },
    { runName: 'browse', onFolderDialog: () => answerFolderDialog(folder) },
  );
  assert.equal(reports.get('folder'), folder);
  assert.equal(reports.get('folder line'), `📁 Logs will be saved to: ${folder}/LocalOrders/`);
});
