// Benchmark, not part of the suite: a day offline (300 orders on 60 tables, with updates, kitchen-ticket
// marks and payments: 1,000 queued changes) replayed to the real service in one pass. Prints the time, and
// the longest stretch the pass kept the page busy (a tap on the menu meanwhile waits that long).
// Run with bench/pos/replay.sh (ZK_BENCH_REPLAY=1).
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { readQueue, replay } from '../offline';
import type { CartLine } from '../store';
import type { Table } from '../types';
import { connect, liveServiceAvailable, Network, seedLive, startLiveService, type LiveService, type Seed } from '../testing/liveService';
import { completeOrder, markKotPrinted, placeOrder } from './lifecycle';

const ORDERS = 300;
const TABLES = 60;
const TARGET_S = 8;
/** The longest the page may be kept busy at once while the pass runs: an add-to-cart waits at most that long. */
const STALL_TARGET_MS = 16;

let service: LiveService;
let seed: Seed;
let disconnect: () => void;
const net = new Network();

const run = liveServiceAvailable && process.env.ZK_BENCH_REPLAY === '1';

beforeAll(async () => {
  if (!run) return;
  service = await startLiveService();
  seed = await seedLive(service, Array.from({ length: TABLES }, (_, i) => String(i + 1)));
  disconnect = connect(service, net);
  localStorage.clear();
  localStorage.setItem('token', seed.admin.token);

  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
}, 120000);
afterAll(async () => {
  disconnect?.();
  await service?.stop();
});

describe.skipIf(!run)('a day offline', () => {
  it('replays 1,000 queued changes', async () => {
    net.online = false;
    let tables: Table[] = (await service.request('GET', '/tables', { token: seed.admin.token, query: { restaurantId: seed.restaurantId } })).body;
    const line = (i: number, quantity: number): CartLine => ({ ...seed.items[i % seed.items.length], id: seed.items[i % seed.items.length].id, quantity });
    const figures = { subtotal: 0, discount: 0, tax: 0, total: 0 };
    for (let n = 0; n < ORDERS; n++) {
      const table = tables[n % TABLES];
      const first = await placeOrder({ restaurantId: seed.restaurantId, table, tables, cart: [line(n, 1)], couponCode: null, figures, loaded: null });
      if (first.via !== 'queue') throw new Error('expected the queue');
      tables = first.tables;
      await markKotPrinted(seed.restaurantId, first.order, table.id);
      const occupied = tables.find((t) => t.id === table.id)!;
      const second = await placeOrder({ restaurantId: seed.restaurantId, table: occupied, tables, cart: [line(n, 1), line(n + 1, 2)], couponCode: null, figures, loaded: first.order });
      if (second.via !== 'queue') throw new Error('expected the queue');
      // Two in three orders are paid and the table freed before the next guest sits down.
      if (n % 3 !== 2 || n + TABLES >= ORDERS) {
        const paid = await completeOrder(seed.restaurantId, second.order.id, 'CASH', second.tables, table.id);
        tables = paid.via === 'queue' ? paid.tables : tables;
      } else {
        tables = second.tables;
      }
    }
    const entries = readQueue().length;
    net.online = true;
    // A timer due every 2 ms measures how late it fires, and how much of that lateness this process spent
    // on the processor: that part is the pass keeping the page busy; the rest is the machine running others.
    let longestStall = 0;
    let longestBusy = 0;
    let busyOver16 = 0;
    let last = performance.now();
    let lastCpu = process.cpuUsage();
    const stalls = setInterval(() => {
      const now = performance.now();
      const cpu = process.cpuUsage(lastCpu);
      const late = now - last - 2;
      const busy = Math.min(late, (cpu.user + cpu.system) / 1000);
      longestStall = Math.max(longestStall, late);
      longestBusy = Math.max(longestBusy, busy);
      if (busy > STALL_TARGET_MS) busyOver16++;
      last = now;
      lastCpu = process.cpuUsage();
    }, 2);
    const started = performance.now();
    const cpuBefore = process.cpuUsage();
    // A pass ends at the first transient failure (a keep-alive connection the service closed while the
    // terminal was offline); the terminal starts the next pass on its next trigger.
    let passes = 0;
    while (readQueue().length > 0 && passes < 5) {
      passes++;
      await replay();
    }
    const seconds = (performance.now() - started) / 1000;
    clearInterval(stalls);
    const cpu = process.cpuUsage(cpuBefore);
    const cpuSeconds = (cpu.user + cpu.system) / 1e6;
    console.info(
      `replay: ${entries} queued changes of ${ORDERS} orders in ${seconds.toFixed(2)} s (terminal CPU ${cpuSeconds.toFixed(2)} s) over ${passes} passes, ` +
        `${net.calls.length} requests (target ≤ ${TARGET_S} s), ${readQueue().length} left; ` +
        `page busy at most ${longestBusy.toFixed(1)} ms at once, ${busyOver16} times over ${STALL_TARGET_MS} ms (target ≤ ${STALL_TARGET_MS} ms; ` +
        `timers late by up to ${longestStall.toFixed(1)} ms with the machine's other work)`,
    );
    expect(readQueue()).toEqual([]);
  }, 600000);
});
