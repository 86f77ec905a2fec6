// The kitchen ticket against the real service with two terminals: dishes another terminal sent to the
// kitchen after this terminal's preview was made are not sent again.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { readQueue, replay } from '../core/offline';
import { PRINT_UNCONFIRMED, placeOrder } from '../core/orders/lifecycle';
import { usePOSStore } from '../core/store';
import type { CartLine } from '../core/store';
import type { Order, Table } from '../core/types';
import { liveServiceAvailable, liveSuiteHooks, Terminal, type LiveService, type Network, type Seed } from '../core/testing/liveService';
import type { PosContext, PosSnapshot, PreviewOrder } from './posContext';
import { priceCart } from './pricing';
import { printKot } from './posOrderActions';

const printed = vi.hoisted(() => ({ jobs: [] as { orderJson: string }[], failWith: null as string | null }));
vi.mock('../core/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/bridge')>()),
  isHost: true,
  getSavedPrinterName: () => 'Kitchen',
  printKOTLocal: async (job: { orderJson: string }) => {
    if (printed.failWith) throw new Error(printed.failWith);
    printed.jobs.push(job);
    return 'ok';
  },
}));

let service: LiveService;
let seed: Seed;
let net: Network;
liveSuiteHooks({
  started: (started) => (service = started),
  seeded: (seeded, network) => {
    seed = seeded;
    net = network;
  },
});
beforeEach(() => {
  printed.jobs = [];
  printed.failWith = null;
  vi.spyOn(window, 'alert').mockImplementation(() => {});
});

const admin = () => ({ token: seed.admin.token });
const item = (name: string) => seed.items.find((candidate) => candidate.name === name)!;
const line = (name: string, quantity: number): CartLine => ({ ...item(name), id: item(name).id, quantity });

async function table(number: string): Promise<Table> {
  const { body } = await service.request('GET', '/tables', { ...admin(), query: { restaurantId: seed.restaurantId } });
  return body.find((candidate: Table) => String(candidate.number) === number);
}
async function order(id: string): Promise<Order> {
  return (await service.request('GET', `/orders/${id}`, admin())).body;
}
function place(t: Table, cart: CartLine[], loaded: Order | null) {
  const figures = { subtotal: 0, discount: 0, tax: 0, total: 0 };
  return placeOrder({ restaurantId: seed.restaurantId, table: t, tables: [t], cart, couponCode: null, figures, loaded });
}

/** A POS screen showing `preview`, as far as printing a kitchen ticket reads and changes it. */
function screenShowing(preview: Order, t: Table): PosContext {
  let previewOrder: PreviewOrder | null = preview;
  const snapshot = (): PosSnapshot => ({
    user: null,
    restaurantId: seed.restaurantId,
    restaurant: null,
    gstRate: 5,
    tables: [t],
    selectedTable: t,
    cart: [],
    appliedCoupon: '',
    figures: priceCart([], 0, 5, 'NONE'),
    previewOrder,
    previewMode: 'kot',
    localOrdersPath: null,
    loadedOrder: null,
    cartLoading: false,
  });
  const nothing = () => {};
  return {
    now: snapshot,
    setPreviewOrder: (change) => {
      previewOrder = typeof change === 'function' ? change(previewOrder) : change;
    },
    setPreviewMode: nothing,
    setPreviewOpen: nothing,
    setOccupiedOpen: nothing,
    setTransferOpen: nothing,
    setPaymentOpen: nothing,
    setPickerOpen: nothing,
    selectTable: nothing,
    replaceTablesOffline: nothing,
    replaceTables: nothing,
    refreshTables: async () => {},
    reload: async () => {},
    clearCart: nothing,
    resetCoupon: nothing,
  };
}

/** Dishes the kitchen ticket of a print job asks for: quantity not yet printed, per dish name. */
function owed(job: { orderJson: string }): Record<string, number> {
  const out: Record<string, number> = {};
  for (const l of (JSON.parse(job.orderJson) as Order).items ?? []) {
    const n = Number(l.quantity) - Number(l.kotPrintedQuantity ?? 0);
    if (n > 0) out[String(l.name)] = n;
  }
  return out;
}

describe.skipIf(!liveServiceAvailable)('kitchen tickets from two terminals', () => {
  it.each([
    ['placed online', true],
    ['queued behind a request and sent when the ticket is printed', false],
  ])("two tickets, one from a preview made before the other terminal's (%s): each dish reaches the kitchen once", async (_, online) => {
    const a = new Terminal(seed.admin.token);
    const b = new Terminal(seed.admin.token);
    const t1 = await table('1');
    const created = await a.run(() => place(t1, [line('Veg Spring Roll', 1)], null));
    const occupied = await table('1');
    const loaded = await order(created.order.id);

    // B adds naan on the version it loaded; A then sends the spring roll to the kitchen.
    if (!online) net.online = false;
    const added = await b.run(() => place(occupied, [line('Veg Spring Roll', 1), line('Butter Naan', 2)], loaded));
    net.online = true;
    await a.run(() => printKot(screenShowing(created.order, occupied)));
    await b.run(() => printKot(screenShowing(added.order, occupied)));
    // Each dish reached the kitchen once, whichever ticket carried it.
    const kitchen: Record<string, number> = {};
    for (const job of printed.jobs) for (const [name, n] of Object.entries(owed(job))) kitchen[name] = (kitchen[name] ?? 0) + n;
    expect(kitchen).toEqual({ 'Veg Spring Roll': 1, 'Butter Naan': 2 });
    const stored = await order(created.order.id);
    expect(stored.items?.map((l) => [l.name, l.quantity, l.kotPrintedQuantity])).toEqual([
      ['Veg Spring Roll', 1, 1],
      ['Butter Naan', 2, 2],
    ]);
  });
});

describe.skipIf(!liveServiceAvailable)('a kitchen ticket is recorded before it prints', () => {
  /** Prints the table's order as a kitchen ticket, then a second ticket from the version the terminal loads next. */
  async function twoTickets(during: () => () => void) {
    const t1 = await table('1');
    const placed = await place(t1, [line('Dal Makhani', 2)], null);
    const occupied = await table('1');
    const undo = during();
    await printKot(screenShowing(placed.order, occupied));
    undo();
    return { occupied, placed };
  }

  it('a session that ended while the mark was sent: the mark stays queued and reaches the service at the next sign-in', async () => {
    usePOSStore.setState({ user: { id: 'u1', restaurantId: seed.restaurantId, role: 'ADMIN' } });
    const { occupied, placed } = await twoTickets(() => net.rule((_, path) => (path.endsWith('/kot-printed') ? 401 : undefined)));
    expect(printed.jobs).toHaveLength(1);
    expect(readQueue().map((entry) => entry.type)).toEqual(['MARK_KOT_PRINTED']);
    // Signed in again, same restaurant.
    localStorage.setItem('token', seed.admin.token);
    usePOSStore.setState({ user: { id: 'u1', restaurantId: seed.restaurantId, role: 'ADMIN' } });
    await replay();
    expect(readQueue()).toEqual([]);
    expect((await order(placed.order.id)).items?.map((l) => l.kotPrintedQuantity)).toEqual([2]);
    await printKot(screenShowing(await order(placed.order.id), occupied));
    expect(printed.jobs.map(owed)).toEqual([{ 'Dal Makhani': 2 }, {}]);
  });

  it('a full storage: nothing prints and the waiter is told why', async () => {
    const setItem = Storage.prototype.setItem;
    await twoTickets(() => {
      const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
        if (key === 'offline_sync_queue') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        setItem.call(this, key, value);
      });
      return () => spy.mockRestore();
    });
    expect(printed.jobs).toHaveLength(0);
    expect(vi.mocked(window.alert).mock.calls.flat().join(' ')).toMatch(/Could not save this change on the terminal/);
  });

  it.each([
    ['a plain print failure takes the mark back', 'Print job failed: the printer did not answer', 0],
    ['a print that may have happened keeps the mark', PRINT_UNCONFIRMED, 2],
  ])('%s', async (_, failure, printedCount) => {
    const { placed } = await twoTickets(() => {
      printed.failWith = failure;
      return () => (printed.failWith = null);
    });
    expect(readQueue()).toEqual([]);
    expect((await order(placed.order.id)).items?.map((l) => l.kotPrintedQuantity)).toEqual([printedCount]);
    expect(vi.mocked(window.alert).mock.calls.flat().join(' ')).toContain(failure);
  });
});
