#!/usr/bin/env node
// What the offline journal adds to "Place Order" offline, and what a bare fsync costs on this disk.
//
//   ZK_HOST_BIN=build/zaykora ZK_CLOUD_BIN=build/zaykora-cloud ZK_UI_DIST=build/ui-dist \
//     node bench/host/offline-journal.mjs [ROUNDS]
//
// The terminal (a test build: -DZK_TEST_PAGE_SCRIPT=ON) signs in to a real cloud service, loads the POS
// screen, loses the network and places ROUNDS (default 40) offline orders on one table. Per order: Place
// Order click to the preview (which waits for the journal), and the journal's share, timed as the same
// two documents written through the host together once the page is at rest. Then, in the same folder on
// the same disk: 4 KiB written and fsync'd, and the journal's whole replace (temporary file, fsync, rename,
// folder fsync). Medians and p99.
import { closeSync, fsyncSync, mkdirSync, openSync, renameSync, writeSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, seedRestaurant } from '../../e2e/lib/harness.mjs';
import { TerminalRig, missingForTerminal } from '../../e2e/lib/terminal.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.argv[2] || 40);
const FSYNC_SAMPLES = 200;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const percentile = (values, p) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const figures = (values) => `median ${percentile(values, 50).toFixed(2)} ms, p99 ${percentile(values, 99).toFixed(2)} ms`;

function diskFigures(folder) {
  mkdirSync(folder, { recursive: true });
  const bytes = Buffer.alloc(4096, 'x');
  const bare = [];
  const replace = [];
  for (let i = 0; i < FSYNC_SAMPLES; i++) {
    let started = performance.now();
    let fd = openSync(join(folder, 'bare.bin'), 'w');
    writeSync(fd, bytes);
    fsyncSync(fd);
    closeSync(fd);
    bare.push(performance.now() - started);

    started = performance.now();
    fd = openSync(join(folder, 'doc.json.tmp'), 'w', 0o600);
    writeSync(fd, bytes);
    fsyncSync(fd);
    closeSync(fd);
    renameSync(join(folder, 'doc.json.tmp'), join(folder, 'doc.json'));
    const dir = openSync(folder, 'r');
    fsyncSync(dir);
    closeSync(dir);
    replace.push(performance.now() - started);
  }
  return { bare, replace };
}

const missing = missingForTerminal();
if (missing.length) {
  console.error(`missing: ${missing.join(', ')}`);
  process.exit(2);
}
const rig = new TerminalRig('zk-journal-bench-');
try {
  const { service, work, seed } = await rig.start({
    queue: 'ZK80_Bench',
    prepare: (cloud) => seedRestaurant(cloud, { staff: false, tables: ['1'], menu: { Kitchen: [['Dal Makhani', 260]] }, coupons: [] }),
  });
  const config = { apiUrl: service.apiUrl, closedUrl: `http://127.0.0.1:${await freePort()}/api`, token: seed.admin.token, user: seed.admin.user, table: '1', rounds };
  const host = rig.startHost({ dir: work, script: rig.writePageScript(work, 'ZK_JOURNAL_BENCH', config, join(here, 'offline-journal-page.js')) });
  const deadline = Date.now() + 300000;
  while (!/E2E (DONE|FAILED)/.test(host.output) && host.exitCode === null && Date.now() < deadline) await sleep(100);
  if (!/E2E DONE/.test(host.output)) throw new Error(`the page script did not finish:\n${host.output.slice(-3000)}`);
  const samples = [...host.output.matchAll(/E2E round (\{.*\})/g)].map((m) => JSON.parse(m[1]));
  await rig.stopChild(host);
  const disk = diskFigures(join(work, 'disk'));
  console.log(`offline Place Order to preview (${samples.length} orders, journal included): ${figures(samples.map((s) => s.place))}`);
  console.log(`journal writes of that path, from a page at rest (queue + offline orders together, ${samples.at(-1)?.bytes ?? 0} bytes at the end): ${figures(samples.map((s) => s.journal))}`);
  console.log(`bare 4 KiB write + fsync on this disk: ${figures(disk.bare)}`);
  console.log(`journal replace (temp + fsync + rename + folder fsync), 4 KiB: ${figures(disk.replace)}`);
} finally {
  await rig.stop();
}
