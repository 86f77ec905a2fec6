// The offline journal in the real terminal: an order placed offline on the POS screen survives the whole
// terminal (the host and its web processes) being killed 50 ms after the preview shows, and replays once
// when the service is reachable again. Real service on loopback, Xvfb, the same profile for both runs.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { freePort, seedRestaurant } from '../lib/harness.mjs';
import { TerminalRig, missingForTerminal } from '../lib/terminal.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const KILL_AFTER_PREVIEW_MS = 50;
const missing = missingForTerminal();
const rig = new TerminalRig('zk-offline-journal-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let service;
let work;
let seed;

async function eventually(check, what, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** Every process whose chain of parents leads to `pid` (read from /proc). */
function descendants(pid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      /* ended meanwhile */
    }
  }
  const found = [];
  const walk = (parent) => {
    for (const [child, of] of parents) if (of === parent && !found.includes(child)) found.push(child), walk(child);
  };
  walk(pid);
  return found;
}

function killNow(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    /* gone */
  }
}

function reported(host, name) {
  const match = [...host.output.matchAll(/E2E (\S+) ((?:null|-?\d+|".*"|\[.*\]|\{.*\}))\s*$/gm)].find((m) => m[1] === name);
  return match ? JSON.parse(match[2]) : undefined;
}

before(async () => {
  if (missing.length) return;
  ({ service, work, seed } = await rig.start({
    queue: 'ZK80_Journal',
    prepare: (cloud) =>
      seedRestaurant(cloud, { staff: false, tables: ['5'], menu: { Kitchen: [['Dal Makhani', 260]] }, coupons: [] }),
  }));
});

after(() => rig.stop());

test('an order placed offline survives a kill of the whole terminal and replays once', { skip: missing.length ? `missing: ${missing.join(', ')}` : false, timeout: 300000 }, async () => {
  const closedUrl = `http://127.0.0.1:${await freePort()}/api`;  // nothing listens there
  const config = (phase) => ({
    phase,
    apiUrl: service.apiUrl,
    closedUrl,
    token: seed.admin.token,
    user: seed.admin.user,
    table: '5',
    dish: 'Dal Makhani',
    quantity: 3,
  });

  // First run: the order goes into the queue; the whole terminal is killed just after the preview shows.
  const first = rig.startHost({ dir: work, script: rig.writePageScript(work, 'ZK_JOURNAL', config('place'), join(here, 'offline-journal-page.js')) });
  let placed;
  try {
    let done = false;
    const killed = new Promise((resolve) => {
      const watch = () => {
        if (!/E2E PREVIEW /.test(first.output)) return;
        first.stdout.off('data', watch);
        first.stderr.off('data', watch);
        let family = [];
        setTimeout(() => {
          try {
            process.kill(-first.pid, 'SIGKILL');
          } catch {
            /* group gone */
          }
          for (const pid of family) killNow(pid);
          done = true;
          resolve();
        }, KILL_AFTER_PREVIEW_MS);
        family = descendants(first.pid);  // while the 50 ms run: the web processes, whatever group they are in
      };
      // WebKit writes the page's console to either stream.
      first.stdout.on('data', watch);
      first.stderr.on('data', watch);
    });
    await Promise.race([
      killed,
      eventually(() => done || /E2E FAILED/.test(first.output) || first.exitCode !== null, 'the preview', 180000).then(() => {
        if (!done) throw new Error('the first run ended without showing the preview');
      }),
    ]);
    placed = reported(first, 'PREVIEW');
    assert.equal(placed.length, 1, 'one queued order when the preview showed');
    assert.equal(placed[0].type, 'CREATE_ORDER');
  } catch (error) {
    error.message += `\n--- first run ---\n${first.output.slice(-4000)}`;
    throw error;
  } finally {
    await rig.stopChild(first);
  }

  // Second run, same profile: the order is back in the queue, and replays once the service is reachable.
  const second = rig.startHost({ dir: work, script: rig.writePageScript(work, 'ZK_JOURNAL', config('replay'), join(here, 'offline-journal-page.js')) });
  try {
    await eventually(() => /E2E (DONE|FAILED)/.test(second.output) || second.exitCode !== null, 'the replay', 180000);
    assert.match(second.output, /E2E DONE/);
    const restored = reported(second, 'restored');
    assert.deepEqual(restored.map((entry) => entry.id), [placed[0].id], 'the queue after the restart holds the order');
    assert.equal(reported(second, 'synced'), 0);

    const { body: orders } = await service.request('GET', '/orders', { token: seed.admin.token, query: { restaurantId: seed.restaurant.id } });
    assert.equal(orders.length, 1, 'exactly one order reached the service');
    const { body: order } = await service.request('GET', `/orders/${orders[0].id}`, { token: seed.admin.token });
    const quantity = placed[0].items[0].quantity;
    assert.deepEqual(order.items.map((line) => [line.name ?? line.menuItem?.name, line.quantity]), [['Dal Makhani', quantity]]);
  } catch (error) {
    error.message += `\n--- second run ---\n${second.output.slice(-4000)}`;
    throw error;
  } finally {
    await rig.stopChild(second);
  }
});
