#!/usr/bin/env node
// Counter actions, press to the painted result, on the real service: sign-in to the POS screen, pick a
// table, add a dish, place, update, print KOT, move a table, the bill preview, a cash payment (until the
// paid bill shows and the table shows free) and the floor screen after a payment. Timed inside the page by
// actions-page.js: from the press to the DOM change that shows the result and to the end of the next frame.
// In headless Chromium (1366×768, software painting as the tests run it) and in the terminal window
// (build/zaykora, a test build, under Xvfb, printing KOTs through a private CUPS queue). Each action
// ROUNDS times after one warm-up round; medians and p95 against the targets.
//
//   ZK_CLOUD_BIN=... ZK_UI_DIST=... ZK_HOST_BIN=... node bench/pos/actions.mjs [--rounds N] [--only chromium|terminal]
//
// Sign-in in Chromium starts each round in a fresh browser context at the login screen (the POS screen's
// code is fetched each time); in the terminal it signs out and in again in the same window.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { newContext, presetSession, seedRestaurant, startEnvironment } from '../../e2e/lib/harness.mjs';
import { missingForTerminal, TerminalRig } from '../../e2e/lib/terminal.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(`--${name}`) ? args[args.indexOf(`--${name}`) + 1] : fallback);
const ROUNDS = Number(option('rounds', 20));
const ONLY = option('only', 'both');
const DISHES = [
  ['Dal Makhani', 260],
  ['Butter Naan', 45],
  ['Masala Chai', 30],
];
const ACTIONS = [
  'sign-in to the POS',
  'pick a table',
  'add a dish',
  'place',
  'update',
  'print KOT',
  'move a table',
  'bill preview',
  'complete a payment',
  'floor after a payment',
];
const TARGETS = {
  chromium: { p50: 100, p95: 200, signIn: 600 },
  terminal: { p50: 150, p95: null, signIn: null },
};
const PAGE_SCRIPT = readFileSync(join(here, 'actions-page.js'), 'utf8');

// Round i uses tables 2i+1 and 2i+2; round 0 warms up and is not counted.
const tableNumbers = Array.from({ length: 2 * (ROUNDS + 1) }, (_, i) => String(i + 1));
const roundTables = Array.from({ length: ROUNDS + 1 }, (_, i) => [tableNumbers[2 * i], tableNumbers[2 * i + 1]]);
const seedOptions = { tables: tableNumbers, menu: { Kitchen: DISHES }, coupons: [], staff: true };
const dishNames = DISHES.map(([name]) => name);

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
};

async function chromiumSamples() {
  const env = await startEnvironment();
  try {
    const seed = await seedRestaurant(env.service, seedOptions);
    const samples = [];
    const install = { content: `${PAGE_SCRIPT}\nwindow.zkActionBench = zkActionBench;\nzkActionBench.install();` };
    const context = await newContext(env.browser, { viewport: { width: 1366, height: 768 } });
    await presetSession(context, seed.staff);
    await context.addInitScript(install);
    const page = await context.newPage();
    await page.goto(`${env.service.url}/#/pos`);
    for (let i = 0; i <= ROUNDS; i += 1) {
      const [table, target] = roundTables[i];
      const round = await page
        .evaluate((cfg) => zkActionBench.round(cfg).then(() => zkActionBench.state.samples.splice(0)), { table, target, dishes: dishNames })
        .catch((error) => {
          throw new Error(`round ${i} (tables ${table}, ${target}): ${error.message}`);
        });
      samples.push(...round.map((s) => ({ round: i, ...s })));
    }
    await context.close();
    // Sign-ins last: each one opens a session of this staff member, and the service keeps only so many.
    for (let i = 0; i <= ROUNDS; i += 1) {
      const context = await newContext(env.browser, { viewport: { width: 1366, height: 768 } });
      await context.addInitScript(install);
      const page = await context.newPage();
      await page.goto(`${env.service.url}/#/login`);
      const sample = await page.evaluate(([email, password]) => zkActionBench.signIn(email, password), [seed.staff.email, seed.staff.password]);
      samples.push({ round: i, ...sample });
      await context.close();
    }
    return samples;
  } finally {
    await env.close();
  }
}

async function terminalSamples() {
  const missing = missingForTerminal();
  if (missing.length) throw new Error(`the terminal run needs: ${missing.join(', ')}`);
  const rig = new TerminalRig('zk-actions-bench-');
  try {
    const queue = 'ZK80_Actions';
    const { service, work, seed } = await rig.start({ queue, prepare: (cloud) => seedRestaurant(cloud, seedOptions) });
    const config = {
      apiUrl: service.apiUrl,
      token: seed.staff.token,
      user: seed.staff.user,
      email: seed.staff.email,
      password: seed.staff.password,
      printer: queue,
      rounds: roundTables,
      dishes: dishNames,
    };
    // The page's own part: the bench's in-page half, then the terminal's runner.
    const ownPart = join(work, 'actions-own.js');
    writeFileSync(ownPart, `${PAGE_SCRIPT}\n${readFileSync(join(here, 'actions-terminal-page.js'), 'utf8')}`);
    const script = rig.writePageScript(work, 'ZK_ACTIONS', config, ownPart);
    const host = rig.startHost({ dir: work, script });
    const deadline = Date.now() + 20 * 60 * 1000;
    while (!/E2E (DONE|FAILED)/.test(host.output) && host.exitCode === null && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 200));
    }
    if (!/E2E DONE/.test(host.output)) throw new Error(`the page script did not finish:\n${host.output.slice(-3000)}`);
    await rig.stopChild(host);
    return [...host.output.matchAll(/E2E sample (\{.*\})/g)].map((m) => JSON.parse(m[1]));
  } finally {
    await rig.stop();
  }
}

function report(where, samples) {
  const target = TARGETS[where];
  console.log(`\n${where}: ${ROUNDS} rounds after one warm-up; ms from the press (to the DOM / to the painted frame)`);
  console.log('| action | p50 DOM | p50 frame | p95 frame | target |');
  console.log('|---|---|---|---|---|');
  let met = true;
  for (const action of ACTIONS) {
    const counted = samples.filter((s) => s.action === action && s.round > 0);
    if (!counted.length) continue;
    const p50 = percentile(counted.map((s) => s.frame), 50);
    const p95 = percentile(counted.map((s) => s.frame), 95);
    const dom = percentile(counted.map((s) => s.commit), 50);
    const signIn = action === 'sign-in to the POS';
    const limit = signIn ? target.signIn : target.p50;
    const ok = signIn ? limit === null || p50 <= limit : p50 <= target.p50 && (target.p95 === null || p95 <= target.p95);
    met &&= ok;
    const wanted = signIn ? (limit === null ? '—' : `p50 ≤ ${limit}`) : `p50 ≤ ${target.p50}${target.p95 ? `, p95 ≤ ${target.p95}` : ''}`;
    console.log(`| ${action} | ${dom.toFixed(0)} | ${p50.toFixed(0)} | ${p95.toFixed(0)} | ${wanted}: ${ok ? 'met' : 'NOT met'} |`);
  }
  return met;
}

async function main() {
  let met = true;
  if (ONLY !== 'terminal') met = report('chromium', await chromiumSamples()) && met;
  if (ONLY !== 'chromium') met = report('terminal', await terminalSamples()) && met;
  process.exitCode = met ? 0 : 2;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
