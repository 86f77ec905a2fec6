#!/usr/bin/env node
// Scrolling smoothness and memory of the terminal on its POS screen, for web settings variants.
//
//   ZK_HOST_BIN=build/zaykora ZK_CLOUD_BIN=build/zaykora-cloud ZK_UI_DIST=build/ui-dist \
//     node bench/host/pos-smoothness.mjs [RUNS] [VARIANT...]
//
// The terminal (a test build: -DZK_TEST_PAGE_SCRIPT=ON) signs in to a real cloud service whose restaurant has
// 2,000 menu items, opens the POS screen on table 1 and scrolls the menu grid by 37 px on every animation
// frame for 300 frames. Each VARIANT is a web settings text passed as ZAYKORA_TEST_WEB_SETTINGS ("shipped" runs
// the program's own settings; default: shipped, webkit-defaults and acceleration=always). Reports, as medians
// over RUNS (default 3) runs per variant made in turn: the frame interval (median and 95th percentile), the
// share of frames longer than 25 ms, the time from process start to the POS screen with its menu, and the
// peak resident memory of the UI, web and network processes at the end. Everything runs on a private Xvfb
// display and session bus; every child is stopped by pid.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { seedLargeMenu, startService } from '../../e2e/lib/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const HOST_BIN = resolve(process.env.ZK_HOST_BIN || join(here, '../../build/zaykora'));
const ITEMS = 2000;
const FRAMES = 300;
const runs = Number(process.argv[2] || 3);
const variants = process.argv.length > 3 ? process.argv.slice(3) : ['shipped', 'webkit-defaults', 'acceleration=always'];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const percentile = (values, p) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};

const children = new Set();
function start(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  children.add(child);
  child.once('exit', () => children.delete(child));
  return child;
}
async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(10000)]);
  try {
    process.kill(-child.pid, 'SIGKILL');  // the web processes it started, too
  } catch {}
}

// Reads a stream until `pattern` matches, within `ms`.
function waitForOutput(child, pattern, ms, what) {
  return new Promise((resolveMatch, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no ${what} within ${ms} ms:\n${text.slice(-3000)}`)), ms);
    const onData = (chunk) => {
      text += chunk;
      const m = text.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolveMatch(m);
      }
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', onData);
    child.stdio[3]?.on('data', onData);
  });
}

const hwmKb = (pid) => {
  try {
    return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return 0;
  }
};
function childrenOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}
function peakRss(pid) {
  const rss = { ui: hwmKb(pid), web: 0, net: 0 };
  for (const child of childrenOf(pid)) {
    const comm = readFileSync(`/proc/${child}/comm`, 'utf8').trim();
    if (comm.startsWith('WebKitWebProces')) rss.web += hwmKb(child);
    if (comm.startsWith('WebKitNetworkPr')) rss.net += hwmKb(child);
  }
  return rss;
}

const pageScript = (cfg) => `var ZK_BENCH = ${JSON.stringify(cfg)};
${readFileSync(join(here, '../../e2e/lib/terminal-page-helpers.js'), 'utf8')}
(function () {
  'use strict';
  var page = zkTerminalPage;
  page.prepare(ZK_BENCH, {});
  page.runOnLoad(async function () {
    location.hash = '#/pos';
    (await page.waitFor(function () { return page.byTestId('pick-table-1'); }, 'table 1', 60000)).click();
    var grid = await page.waitFor(function () {
      var g = page.byTestId('menu-grid');
      return g && g.querySelectorAll('[data-testid="menu-item"]').length > 20 ? g : null;
    }, 'the menu grid', 60000);
    var scroller = grid;
    while (scroller && scroller.scrollHeight <= scroller.clientHeight + 1) scroller = scroller.parentElement;
    if (!scroller) throw new Error('nothing to scroll');
    console.log('BENCH POS READY ' + Date.now());
    var frames = [];
    await new Promise(function (done) {
      var last = null;
      var n = 0;
      function tick(t) {
        if (last !== null) frames.push(t - last);
        last = t;
        scroller.scrollTop += 37;
        if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) scroller.scrollTop = 0;
        if (++n <= ZK_BENCH.frames) requestAnimationFrame(tick);
        else done();
      }
      requestAnimationFrame(tick);
    });
    console.log('BENCH FRAMES ' + JSON.stringify(frames));
  });
})();
`;

async function main() {
  if (!existsSync(HOST_BIN)) throw new Error(`no terminal at ${HOST_BIN} (set ZK_HOST_BIN)`);
  const work = mkdtempSync(join(tmpdir(), 'zk-pos-smooth-'));
  let service;
  try {
    service = await startService({ extraArgs: ['--cors-origins', 'zaykora://localhost'] });
    const seed = await seedLargeMenu(service, ITEMS, { tables: ['1', '2'] });
    const script = join(work, 'page.js');
    writeFileSync(script, pageScript({ token: seed.admin.token, user: seed.admin.user, apiUrl: service.apiUrl, frames: FRAMES }));

    const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    const display = ':' + (await waitForOutput(xvfb, /(\d+)\n/, 15000, 'display number'))[1];
    const bus = start('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=3'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    const busAddress = (await waitForOutput(bus, /(unix:[^\n]+)\n/, 15000, 'bus address'))[1];

    const results = new Map(variants.map((v) => [v, []]));
    // One warm-up run per variant makes its profile; then the variants take turns.
    for (let round = 0; round <= runs; round += 1) {
      for (const variant of variants) {
        const dir = join(work, variant.replace(/[^a-z0-9]+/gi, '_'));
        const env = {
          PATH: process.env.PATH,
          DISPLAY: display,
          DBUS_SESSION_BUS_ADDRESS: busAddress,
          HOME: join(dir, 'home'),
          XDG_DATA_HOME: join(dir, 'data'),
          XDG_CACHE_HOME: join(dir, 'cache'),
          XDG_CONFIG_HOME: join(dir, 'config'),
          NO_AT_BRIDGE: '1',
          GSETTINGS_BACKEND: 'memory',
          ZAYKORA_TEST_PAGE_SCRIPT: script,
        };
        if (variant !== 'shipped') env.ZAYKORA_TEST_WEB_SETTINGS = variant;
        const started = Date.now();
        const host = start(HOST_BIN, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
        try {
          const ready = await waitForOutput(host, /BENCH POS READY (\d+)/, 120000, 'POS screen');
          const frames = JSON.parse((await waitForOutput(host, /BENCH FRAMES (\[[^\]]*\])/, 120000, 'frames'))[1]);
          const rss = peakRss(host.pid);
          if (round > 0) results.get(variant).push({ ready: Number(ready[1]) - started, frames, rss });
        } finally {
          await stop(host);
        }
      }
    }

    console.log(`POS screen, ${ITEMS + 1} menu items, ${FRAMES} frames of scrolling; medians of ${runs} runs`);
    console.log(
      'variant'.padEnd(44) + 'start→POS  frame p50  frame p95  >25 ms   UI MB  web MB  net MB  all MB',
    );
    for (const [variant, samples] of results) {
      const stat = (f) => median(samples.map(f));
      const cells = [
        `${stat((s) => s.ready).toFixed(0)} ms`.padStart(9),
        `${stat((s) => median(s.frames)).toFixed(1)} ms`.padStart(10),
        `${stat((s) => percentile(s.frames, 95)).toFixed(1)} ms`.padStart(10),
        `${stat((s) => (100 * s.frames.filter((f) => f > 25).length) / s.frames.length).toFixed(1)} %`.padStart(8),
        (stat((s) => s.rss.ui) / 1024).toFixed(1).padStart(7),
        (stat((s) => s.rss.web) / 1024).toFixed(1).padStart(7),
        (stat((s) => s.rss.net) / 1024).toFixed(1).padStart(7),
        (stat((s) => s.rss.ui + s.rss.web + s.rss.net) / 1024).toFixed(1).padStart(7),
      ];
      console.log(variant.padEnd(44) + cells.join(' '));
    }
  } finally {
    for (const child of [...children]) await stop(child);
    await service?.stop();
    rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
