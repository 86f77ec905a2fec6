// The real terminal window under a private Xvfb display, with a private CUPS scheduler and the real
// cloud service: "Auto-Detect Printers" lists the test printer, "Save Printer" stores it, a KOT printed
// from the POS reaches the printer and the order log appears in the chosen folder; "Browse Folder" sets
// that folder through the GTK dialog, answered with xdotool.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { seedRestaurant } from '../lib/harness.mjs';
import { TerminalRig, missingForTerminal } from '../lib/terminal.mjs';
import { eventually } from './fixtures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const XDOTOOL = '/usr/bin/xdotool';
const PRINTER = 'ZK80_Kitchen';
const ITEM = 'Paneer Tikka';

const missing = missingForTerminal([[existsSync(XDOTOOL), 'xdotool']]);

const rig = new TerminalRig('zk-terminal-e2e-');
let service;
let printer;
let work;
let display;
let seed;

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
  ({ service, printer, work, display, seed } = await rig.start({
    queue: PRINTER,
    prepare: (cloud) => seedRestaurant(cloud, { staff: false, tables: ['1'], coupons: [] }),
  }));
});

after(() => rig.stop());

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
  const script = rig.writePageScript(runDir, 'ZK_TERMINAL_E2E', config, join(here, 'terminal-page.js'));
  const host = rig.startHost({
    dir: runDir,
    script,
    // GTK keeps its chooser settings in a file under the temporary XDG_CONFIG_HOME (no dconf service).
    env: { GSETTINGS_BACKEND: 'keyfile' },
  });
  const waitLine = (pattern, what, ms) =>
    eventually(() => pattern.test(host.output) || host.exitCode !== null, what, ms).then(() => {
      if (!pattern.test(host.output)) throw new Error(`terminal ended before ${what}`);
    });
  try {
    if (onFolderDialog) {
      await waitLine(/E2E folder dialog null/, 'the folder dialog step', 60000);
      onFolderDialog();
    }
    await waitLine(/E2E (DONE|FAILED)/, 'the end of the page script', 90000);
    const failure = /E2E FAILED (.*)/.exec(host.output);
    if (failure) throw new Error(`page script failed: ${failure[1]}`);
    const reports = new Map();
    for (const match of host.output.matchAll(/CONSOLE LOG E2E (.+?) (null|".*"|\[.*\])\s*$/gm)) {
      reports.set(match[1], JSON.parse(match[2]));
    }
    return reports;
  } catch (error) {
    error.message += `\n--- terminal output (last lines) ---\n${host.output.split('\n').filter((l) => !/dconf|^\s*$/.test(l)).slice(-40).join('\n')}`;
    throw error;
  } finally {
    await rig.stopChild(host);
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
  assert.equal(reports.get('detect message'), '✅ Found 1 printer. Select one below.');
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
