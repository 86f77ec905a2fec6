// Browser end-to-end harness: the real cloud service on a free loopback port with a fresh SQLite
// database, serving the built interface, plus headless Debian Chromium driven by playwright-core.
// Use with node's test runner:
//
//   import { before, after, test } from 'node:test';
//   import { startEnvironment } from '../lib/harness.mjs';
//   let env;
//   before(async () => { env = await startEnvironment(); });
//   after(async () => { await env?.close(); });
//
// Paths come from ZK_CLOUD_BIN (default build/zaykora-cloud in this checkout) and ZK_UI_DIST
// (default build/ui-dist). Everything started here is stopped by pid and its temp dir removed.
import { spawn } from 'node:child_process';
import { existsSync, lstatSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const e2eRoot = resolve(here, '..');
const repoRoot = resolve(e2eRoot, '..');

export const CLOUD_BIN = process.env.ZK_CLOUD_BIN || join(repoRoot, 'build', 'zaykora-cloud');
export const UI_DIST = process.env.ZK_UI_DIST || join(repoRoot, 'build', 'ui-dist');
export const CHROMIUM = process.env.ZK_CHROMIUM || '/usr/bin/chromium';
export const SUPERADMIN_EMAIL = 'root@zaykora.test';
export const SUPERADMIN_PASSWORD = 'root-pass-123';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const START_TIMEOUT_MS = 20000;
const STOP_TIMEOUT_MS = 5000;
const REQUEST_TIMEOUT_MS = 15000;

// Children and temp dirs still alive, cleaned on exit even when a test run is aborted.
const liveChildren = new Set();
const liveDirs = new Set();
process.on('exit', () => {
  for (const child of liveChildren) {
    if (!(child.pid > 0)) continue;
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
  for (const dir of liveDirs) rmSync(dir, { recursive: true, force: true });
});

/** playwright-core, resolved through e2e/node_modules (a link to ui/node_modules made here when missing). */
export async function loadPlaywright() {
  const link = join(e2eRoot, 'node_modules');
  let present = false;
  try {
    lstatSync(link);
    present = true;
  } catch {
    present = false;
  }
  if (!present) {
    try {
      symlinkSync('../ui/node_modules', link, 'dir');
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
    }
  }
  const require = createRequire(join(e2eRoot, 'package-placeholder.js'));
  return require('playwright-core');
}

/** A free TCP port on 127.0.0.1. */
export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Rejects after `ms` with a message naming `what`. */
export function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`Timed out after ${ms} ms: ${what}`)), ms);
    }),
  ]);
}

/** Sends SIGTERM, waits, then SIGKILL; resolves once the process has ended. */
async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    liveChildren.delete(child);
    return;
  }
  const ended = new Promise((r) => child.once('exit', r));
  try {
    process.kill(child.pid, 'SIGTERM');
  } catch {
    /* already gone */
  }
  const done = await Promise.race([ended.then(() => true), sleep(STOP_TIMEOUT_MS).then(() => false)]);
  if (!done) {
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
    await Promise.race([ended, sleep(STOP_TIMEOUT_MS)]);
  }
  liveChildren.delete(child);
}

/**
 * Starts the cloud service on a free loopback port with a fresh SQLite database in a temp dir, serving
 * the built interface. Answers { url, apiUrl, port, dir, log(), request(), stop() }.
 */
export async function startService({ extraArgs = [], env = {} } = {}) {
  if (!existsSync(CLOUD_BIN)) throw new Error(`Cloud service binary not found: ${CLOUD_BIN} (set ZK_CLOUD_BIN)`);
  if (!existsSync(join(UI_DIST, 'index.html'))) throw new Error(`Interface build not found: ${UI_DIST} (set ZK_UI_DIST)`);
  const dir = mkdtempSync(join(tmpdir(), 'zk-e2e-'));
  liveDirs.add(dir);
  const port = await freePort();
  const args = [
    '--listen', `127.0.0.1:${port}`,
    '--db', `sqlite:${join(dir, 'zaykora.db')}`,
    '--data-dir', join(dir, 'data'),
    '--static-dir', UI_DIST,
    '--superadmin-email', SUPERADMIN_EMAIL,
    '--superadmin-password', SUPERADMIN_PASSWORD,
    ...extraArgs,
  ];
  const cleanEnv = { ...process.env };
  for (const key of Object.keys(cleanEnv)) if (key.startsWith('ZK_')) delete cleanEnv[key];
  const child = spawn(CLOUD_BIN, args, { cwd: dir, env: { ...cleanEnv, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  liveChildren.add(child);
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));

  const url = `http://127.0.0.1:${port}`;
  const service = {
    url,
    apiUrl: `${url}/api`,
    port,
    dir,
    log: () => output,
    request: (method, path, options) => apiRequest(`${url}/api`, method, path, options),
    async stop() {
      await stopChild(child);
      rmSync(dir, { recursive: true, force: true });
      liveDirs.delete(dir);
    },
  };

  const deadline = Date.now() + START_TIMEOUT_MS;
  for (;;) {
    if (child.exitCode !== null) {
      await service.stop();
      throw new Error(`Cloud service exited with ${child.exitCode} before answering:\n${output}`);
    }
    try {
      const res = await fetch(`${url}/api/system-settings`, { signal: AbortSignal.timeout(1000) });
      await res.arrayBuffer();
      break;
    } catch {
      if (Date.now() > deadline) {
        await service.stop();
        throw new Error(`Cloud service did not answer within ${START_TIMEOUT_MS} ms:\n${output}`);
      }
      await sleep(100);
    }
  }
  return service;
}

/**
 * One JSON request to the service. Answers { status, body } (body parsed when JSON, else text);
 * rejects on a non-2xx status unless `allowFailure` is set.
 */
export async function apiRequest(apiUrl, method, path, { token, body, query, allowFailure = false } = {}) {
  const target = new URL(apiUrl + path);
  for (const [key, value] of Object.entries(query || {})) {
    if (value !== undefined && value !== null) target.searchParams.set(key, String(value));
  }
  const headers = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const res = await fetch(target, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
  });
  const text = await res.text();
  let parsed = text;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    /* plain text */
  }
  if (!allowFailure && (res.status < 200 || res.status > 299)) {
    throw new Error(`${method} ${path} answered ${res.status}: ${text}`);
  }
  return { status: res.status, body: parsed };
}

/** Signs in through the API; answers { token, user }. */
export async function apiLogin(service, email, password) {
  const { body } = await service.request('POST', '/auth/login', { body: { email, password } });
  return { token: body.access_token || body.token, user: body.user };
}

/**
 * Creates a STAFF account from a login prefix; the service derives the login address from the prefix,
 * the restaurant's name and its staff mail domain. Answers that address.
 */
export async function createStaff(service, adminToken, restaurantId, { name, prefix, password }) {
  await service.request('POST', '/users', {
    token: adminToken,
    body: { name, email: prefix, password, restaurantId, role: 'STAFF' },
  });
  const { body: users } = await service.request('GET', '/users', { token: adminToken, query: { restaurantId } });
  const created = users.find((u) => u.role === 'STAFF' && u.email.startsWith(`${prefix.toLowerCase()}.`));
  if (!created) throw new Error(`Staff account ${prefix} not found after create`);
  return created.email;
}

let seedCounter = 0;

/**
 * Creates a restaurant with its administrator, optional staff, tables, categories with items and
 * coupons through the API. Answers ids and credentials:
 * { restaurant, admin: {email,password,token,user}, staff, tables, categories, items, coupons }.
 */
export async function seedRestaurant(service, {
  name,
  address = '12 MG Road, Pune',
  staff = true,
  tables = ['1', '2'],
  menu = { Starters: [['Paneer Tikka', 220], ['Veg Spring Roll', 160]], Mains: [['Dal Makhani', 260]] },
  coupons = [['SAVE10', 10]],
} = {}) {
  seedCounter += 1;
  const tag = `${Date.now().toString(36)}${seedCounter}`;
  const restaurantName = name || `Spice Hub ${tag}`;
  const root = await apiLogin(service, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD);
  const adminEmail = `admin-${tag}@zaykora.test`;
  const adminPassword = 'admin-pass-123';
  await service.request('POST', '/restaurants', {
    token: root.token,
    body: { name: restaurantName, address, adminEmail, adminPassword, adminName: 'Asha Admin' },
  });
  const { body: all } = await service.request('GET', '/restaurants', { token: root.token });
  const restaurant = all.find((r) => r.name === restaurantName);
  if (!restaurant) throw new Error(`Restaurant ${restaurantName} not found after create`);
  const admin = { email: adminEmail, password: adminPassword, ...(await apiLogin(service, adminEmail, adminPassword)) };
  const rid = restaurant.id;
  const auth = { token: admin.token };

  let staffAccount = null;
  if (staff) {
    const staffPassword = 'staff-pass-123';
    const staffEmail = await createStaff(service, admin.token, rid, { name: 'Sunil Staff', prefix: `staff${tag}`, password: staffPassword });
    staffAccount = { email: staffEmail, password: staffPassword, ...(await apiLogin(service, staffEmail, staffPassword)) };
  }

  for (const number of tables) {
    await service.request('POST', '/tables', { ...auth, body: { number, capacity: 4, restaurantId: rid } });
  }
  const { body: tableList } = await service.request('GET', '/tables', { ...auth, query: { restaurantId: rid } });

  for (const categoryName of Object.keys(menu)) {
    await service.request('POST', '/categories', { ...auth, body: { name: categoryName, restaurantId: rid } });
  }
  const { body: categoryList } = await service.request('GET', '/categories', { ...auth, query: { restaurantId: rid } });
  for (const [categoryName, entries] of Object.entries(menu)) {
    const category = categoryList.find((c) => c.name === categoryName);
    for (const [itemName, price] of entries) {
      await service.request('POST', '/menu-items', {
        ...auth,
        body: { name: itemName, price, categoryId: category.id, image: '🍛', isAvailable: true, restaurantId: rid },
      });
    }
  }
  const { body: itemList } = await service.request('GET', '/menu-items', { ...auth, query: { restaurantId: rid } });

  for (const [code, discountPercentage] of coupons) {
    await service.request('POST', '/coupons', { ...auth, body: { code, discountPercentage, restaurantId: rid } });
  }
  const { body: couponList } = await service.request('GET', '/coupons', { ...auth, query: { restaurantId: rid } });

  return {
    restaurant,
    admin,
    staff: staffAccount,
    tables: tableList,
    categories: categoryList,
    items: itemList,
    coupons: couponList,
  };
}

/** Launches headless Debian Chromium. */
export async function launchBrowser() {
  const { chromium } = await loadPlaywright();
  const browser = await withTimeout(
    chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30000 }),
    40000,
    'launching Chromium',
  );
  const pid = browser.process?.()?.pid;
  if (pid > 0) {
    const record = { pid };
    liveChildren.add(record);
    browser.on('disconnected', () => liveChildren.delete(record));
  }
  return browser;
}

/** A fresh browser context (own local storage) with short default timeouts. */
export async function newContext(browser, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 860 }, ...options });
  context.setDefaultTimeout(10000);
  context.setDefaultNavigationTimeout(15000);
  return context;
}

/** Signs in through the login screen and waits until the location leaves "#/login". */
export async function signInThroughUi(page, service, email, password) {
  await page.goto(`${service.url}/#/login`);
  await page.getByLabel('Email Address').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: /Sign In/ }).click();
  await page.waitForFunction(() => !location.hash.startsWith('#/login'));
}

/** Puts a signed-in session (token and the store's user) into local storage before the page loads. */
export async function presetSession(context, { token, user }) {
  await context.addInitScript(
    ([t, u]) => {
      if (!sessionStorage.getItem('zk-e2e-preset')) {
        sessionStorage.setItem('zk-e2e-preset', '1');
        localStorage.setItem('token', t);
        localStorage.setItem('pos-storage', JSON.stringify({ state: { user: u, currentOrder: [], localOrdersPath: null }, version: 0 }));
      }
    },
    [token, user],
  );
}

/** The current hash route of a page ("/pos" for "#/pos"). */
export function hashPath(page) {
  return new URL(page.url()).hash.replace(/^#/, '') || '/';
}

/**
 * Starts the service and a browser together; answers { service, browser, close() }. close() stops the
 * browser, then the service, and removes the temp dir, each step bounded by a timeout.
 */
export async function startEnvironment(options = {}) {
  const service = await startService(options);
  let browser;
  try {
    browser = await launchBrowser();
  } catch (error) {
    await service.stop();
    throw error;
  }
  return {
    service,
    browser,
    async close() {
      try {
        await withTimeout(browser.close(), 10000, 'closing Chromium');
      } catch (error) {
        const pid = browser.process?.()?.pid;
        if (pid > 0) {
          try {
            process.kill(pid, 'SIGKILL');
          } catch {
            /* already gone */
          }
        }
        console.error(error);
      }
      await service.stop();
    },
  };
}

/** A restaurant (one seed dish) whose menu then gets `count` dishes in 20 categories, for the benchmarks. */
export async function seedLargeMenu(service, count, options = {}) {
  const seed = await seedRestaurant(service, { menu: { Starters: [['Seed Dish', 100]] }, coupons: [], staff: false, ...options });
  const categories = Array.from({ length: 20 }, (_, i) => `Category ${i + 1}`);
  const items = Array.from({ length: count }, (_, i) => ({
    name: `Dish ${String(i + 1).padStart(4, '0')} ${['Masala', 'Tikka', 'Korma', 'Biryani', 'Dosa'][i % 5]}`,
    price: 50 + (i % 40) * 5,
    category: categories[i % categories.length],
    image: '🍛',
    description: '',
    isAvailable: true,
  }));
  await service.request('POST', '/menu-items/bulk', { token: seed.admin.token, body: { items, restaurantId: seed.restaurant.id } });
  return seed;
}
