// Random sequences of what two terminals do to the same tables (take orders, print kitchen tickets, pay,
// delete, transfer, drop off the network, restart, meet a stuck or refused sync, or act while the other's
// request is on its way; a session that ends mid-pass while another restaurant signs in, a full storage, a
// lost answer followed by a changed cart, a payment against the other's edit, a coupon deleted before the
// replay, two windows of one terminal replaying at once, a reload while a request is on its way), against
// the real service. After each sequence both terminals come back online
// and sync, and every dish a waiter added is on exactly one order (or on a deleted one), the kitchen got
// each dish it was recorded as getting, once, and each table holds at most its one open order.
// ZK_MODEL_SEED picks the sequences (a number, or "random"); ZK_MODEL_RUNS sets how many (300 by default).
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { api, orderApi, tableApi } from '../api';
import {
  attentionOrderId,
  readAttention,
  readCacheList,
  REASON,
  type AttentionItem,
  readQueue,
  replay,
  RETRY_LATER_MS,
  requeueOfflineOrders,
  retryAttention,
  writeCache,
} from '../offline';
import { LEASE_MS, REPLAY_LEASE_KEY } from '../offline/replayLock';
import { usePOSStore, type CartLine } from '../store';
import type { Order, OrderLinePayload, PaymentMethod, Table } from '../types';
import { connect, liveServiceAvailable, Network, seedLive, startLiveService, Terminal, type LiveService, type Seed } from '../testing/liveService';
// eslint-disable-next-line no-restricted-imports -- the model plays the POS screen and prices a cart as it does
import { priceCart } from '../../pos/pricing';
import { loadTableOrder } from './keptOrders';
import { owedToKitchen } from './kitchenBookkeeping';
import {
  collectedFor,
  completeOrder,
  deleteOrder,
  deliverKitchenMark,
  journalKitchenMark,
  markKotPrinted,
  orderForKitchenTicket,
  OrderRefusal,
  placeOrder,
  refusalMessage,
  transferOrder,
} from './lifecycle';

const RUNS = Number(process.env.ZK_MODEL_RUNS || 300);
// The suite replays a fixed seed so that every run checks the same sequences; ZK_MODEL_SEED=random explores.
const SEED = process.env.ZK_MODEL_SEED === 'random' ? Math.floor(Math.random() * 2 ** 31) : Number(process.env.ZK_MODEL_SEED || 7);
const STEPS = 14;
const COUPON_PERCENT = 10;
const TABLES_PER_RUN = 3;

/** Small seeded generator (mulberry32). */
function generator(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    below: (n: number) => Math.floor(next() * n),
    chance: (p: number) => next() < p,
    pick: <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)],
  };
}
type Random = ReturnType<typeof generator>;

interface Station {
  name: 'A' | 'B';
  terminal: Terminal;
  online: boolean;
}

/** Per dish counts. */
class Tally {
  readonly counts = new Map<string, number>();
  add(dish: string, quantity: number): void {
    if (quantity !== 0) this.counts.set(dish, (this.counts.get(dish) ?? 0) + quantity);
  }
  /** Counts by dish name, for reports. */
  plain(): Record<string, number> {
    const name = (id: string) => seed.items.find((item) => item.id === id)?.name ?? id;
    return Object.fromEntries([...this.counts].filter(([, n]) => n !== 0).map(([id, n]) => [name(id), n] as const).sort(([a], [b]) => a.localeCompare(b)));
  }
}

/** A change of an order paid on another terminal before it arrived: a person moves it to a table. */
const keptForAPerson = (item: AttentionItem) =>
  item.kind === 'refused' && (item.reason === REASON.paidElsewhere || item.reason === REASON.waitsForEarlier);

/** A payment taken offline on a bill that grew meanwhile: the waiter collects the difference, nothing is completed. */
const isBillMoved = (item: AttentionItem) =>
  item.entry.type === 'COMPLETE_PAYMENT' && item.status === 409 && /^Paid ₹[\d,.]+ offline; the bill is now ₹[\d,.]+\./.test(item.reason);

let service: LiveService;
let seed: Seed;
let net: Network;
let disconnect: () => void;
let runsWithParkedChanges = 0;
/** How often each interleaving of a terminal's harder moments ran, for the summary. */
const hardMoments = new Map<string, number>();
const tally = (what: string) => hardMoments.set(what, (hardMoments.get(what) ?? 0) + 1);
/** Another restaurant's administrator, who signs in on a terminal whose session ended. */
let stranger: Seed;
/** While set, the storage holds at most this many characters: a write that needs more room fails. */
let storageFull: number | null = null;
function storedSize(): number {
  let size = 0;
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i)!;
    size += key.length + (localStorage.getItem(key)?.length ?? 0);
  }
  return size;
}
const signedIn = () => ({ id: 'model-admin', name: 'Model', role: 'ADMIN', restaurantId: seed.restaurantId });

beforeAll(async () => {
  if (!liveServiceAvailable) return;
  service = await startLiveService();
  seed = await seedLive(service, []);
  stranger = await seedLive(service, []);
  net = new Network();
  disconnect = connect(service, net);
  usePOSStore.setState({ user: signedIn() });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  // The model starts every pass itself. A pass the replay schedules for later (a busy table, a lock held by
  // another window) would start in whichever terminal's storage happens to be loaded then, and the window
  // shared by the terminals is not a terminal of its own.
  const setTimer = globalThis.setTimeout;
  vi.spyOn(globalThis, 'setTimeout').mockImplementation(((work: () => void, ms?: number, ...rest: unknown[]) =>
    ms === RETRY_LATER_MS || ms === LEASE_MS ? setTimer(() => {}, 0) : setTimer(work, ms, ...rest)) as typeof setTimeout);
  const setItem = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    // Full: the storage may not grow beyond what it held when it filled up.
    if (storageFull !== null && storedSize() - (this.getItem(key)?.length ?? -key.length) + value.length > storageFull) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    setItem.call(this, key, value);
  });
}, 60000);

/**
 * Another window of a terminal, or its page after a reload: the interface's modules loaded afresh (their
 * own pass state and replay lock holder), on the same storage and network.
 */
let window2: Promise<{ replay: () => Promise<void> }> | null = null;
function anotherWindow(): Promise<{ replay: () => Promise<void> }> {
  window2 ??= (async () => {
    vi.resetModules();
    const [{ api: windowApi }, { usePOSStore: windowStore }, offline] = await Promise.all([import('../api'), import('../store'), import('../offline')]);
    windowApi.defaults.adapter = api.defaults.adapter;
    windowApi.defaults.baseURL = '';
    return {
      replay: () => {
        windowStore.setState({ user: usePOSStore.getState().user });
        return offline.replay();
      },
    };
  })();
  return window2;
}

/** Runs work with the storage full (a write throws as the browser's does). */
async function withFullStorage<T>(work: () => Promise<T>): Promise<T> {
  storageFull = storedSize();
  try {
    return await work();
  } finally {
    storageFull = null;
  }
}
afterAll(async () => {
  disconnect?.();
  vi.restoreAllMocks();
  await service?.stop();
});

/** One random sequence: its tables, the two stations, and what the waiters did. */
class Run {
  readonly log: string[] = [];
  readonly added = new Tally();
  readonly kitchen = new Tally();
  readonly deleted = new Tally();
  readonly deletedPrinted = new Tally();
  readonly deletedIds = new Set<string>();
  readonly a: Station;
  readonly b: Station;
  /** Requests of this station fail this way while the count lasts. */
  stuck: { station: Station; left: number } | null = null;
  acting: Station | null = null;
  /** What was collected for each order paid (and settled), as the cashier's screen showed the bill. */
  readonly collected = new Map<string, number>();
  /** Orders taken offline with a coupon that was deleted before they synced. */
  readonly couponOrders = new Set<string>();

  constructor(
    readonly rnd: Random,
    readonly tableIds: string[],
  ) {
    this.a = { name: 'A', terminal: new Terminal(seed.admin.token), online: true };
    this.b = { name: 'B', terminal: new Terminal(seed.admin.token), online: true };
  }

  other(station: Station): Station {
    return station === this.a ? this.b : this.a;
  }

  /** Runs work as the station: its storage, its network state. */
  async as<T>(station: Station, work: () => Promise<T>): Promise<T> {
    const outer = this.acting;
    const outerOnline = net.online;
    this.acting = station;
    net.online = station.online;
    try {
      return await station.terminal.run(work);
    } finally {
      this.acting = outer;
      net.online = outerOnline;
    }
  }

  /** The tables as the station's screen shows them: from the service when online, else its cached list. */
  async tables(): Promise<Table[]> {
    if (!net.online) return readCacheList<Table>('tables', seed.restaurantId).filter((t) => this.tableIds.includes(t.id));
    const { data } = await tableApi.findAll(seed.restaurantId);
    const mine = data.filter((t) => this.tableIds.includes(t.id));
    writeCache('tables', seed.restaurantId, mine);
    const open: Order[] = [];
    for (const t of mine) {
      if (!t.currentOrderId) continue;
      const found = await orderApi.findOne(t.currentOrderId).catch(() => null);
      if (found?.data?.status === 'PENDING') open.push(found.data);
    }
    writeCache('active_orders', seed.restaurantId, open);
    return mine;
  }

  /** The version of the table's order the screen shows, or null for an empty table. */
  async loaded(table: Table): Promise<Order | null> {
    const id = table.currentOrderId;
    if (!id || table.status !== 'OCCUPIED') return null;
    return (await loadTableOrder(id, table.id, seed.restaurantId)).order;
  }

  queued(station: Station): { queue: number; attention: number } {
    return station.terminal.peek(() => ({ queue: readQueue().length, attention: readAttention().length }));
  }

  quiet(station: Station): boolean {
    const { queue, attention } = this.queued(station);
    return queue === 0 && attention === 0;
  }

  // ---- what waiters do ----

  /**
   * The waiter adds dishes to a table's cart and presses "Place Order"/"Update Order". Answers the order
   * id placed on, or null when nothing was placed. `on` picks the table, `coupon` a coupon code for a new
   * order; with `fullStorage` every storage write fails meanwhile.
   */
  async place(station: Station, hurried = false, options: { on?: string; coupon?: string; fullStorage?: boolean } = {}): Promise<string | null> {
    return this.as(station, async () => {
      const list = await this.tables();
      if (list.length === 0) return null;
      const table = options.on ? list.find((t) => t.id === options.on) : this.rnd.pick(list);
      if (!table) return null;
      const loaded = await this.loaded(table).catch(() => null);
      if (table.status === 'OCCUPIED' && !loaded && !net.online) return null; // the screen shows nothing to add to
      const cart: CartLine[] = (loaded?.items ?? []).map((line) => {
        const dish = seed.items.find((i) => i.id === line.menuItemId) ?? seed.items[0];
        return { ...dish, id: String(line.menuItemId), quantity: Number(line.quantity) };
      });
      const adds = new Tally();
      for (let n = 1 + this.rnd.below(2); n > 0; n--) {
        const dish = this.rnd.pick(seed.items);
        const quantity = 1 + this.rnd.below(2);
        const inCart = cart.find((line) => line.id === dish.id);
        if (inCart) inCart.quantity += quantity;
        else cart.push({ ...dish, id: dish.id, quantity });
        adds.add(dish.id, quantity);
      }
      // The cart keeps the order's coupon, as the screen does.
      const couponCode = (table.status === 'OCCUPIED' ? loaded?.couponCode : options.coupon) ?? null;
      const input = {
        restaurantId: seed.restaurantId,
        table,
        tables: list,
        cart,
        couponCode,
        // Priced as the screen prices it (the seeded restaurant bills 5 % GST): an offline payment collects this.
        figures: priceCart(cart, couponCode ? COUPON_PERCENT : 0, 5, 'NONE'),
        loaded: table.status === 'OCCUPIED' ? loaded : null,
      };
      const tag =
        `${station.name} place t${this.tableIds.indexOf(table.id)} ${JSON.stringify(adds.plain())}${couponCode ? ` ${couponCode}` : ''}` +
        `${hurried ? ' (during a request)' : ''}${options.fullStorage ? ' (storage full)' : ''}`;
      let placedOn: string;
      try {
        const result = await (options.fullStorage ? withFullStorage(() => placeOrder(input)) : placeOrder(input));
        placedOn = result.order.id;
        this.log.push(`${tag} → ${result.via}`);
      } catch (error) {
        // Refused with a sentence on screen (a full storage among them): nothing was placed.
        const refusal = refusalMessage(error);
        if (refusal) {
          this.log.push(`${tag} → refused: ${refusal}`);
          return null;
        }
        if ((error as { response?: { status?: number } }).response?.status === 409) {
          throw new Error(`${tag}: ${JSON.stringify((error as { response?: { data?: unknown } }).response?.data)}\n${this.log.join('\n')}`);
        }
        // No answer: the waiter presses again once the line is back.
        this.log.push(`${tag} → failed (${(error as Error).message}), pressed again`);
        this.stuck = null;
        net.clear();
        try {
          const result = await placeOrder(input);
          placedOn = result.order.id;
          this.log.push(`  again → ${result.via}`);
        } catch (again) {
          if (again instanceof OrderRefusal) {
            this.log.push(`  again → refused: ${again.message}`);
            return null;
          }
          throw new Error(`${tag}: ${(again as Error).message} ${JSON.stringify((again as { response?: { data?: unknown } }).response?.data ?? '')}\n${this.log.join('\n')}`);
        }
      }
      for (const [dish, n] of adds.counts) this.added.add(dish, n);
      return placedOn;
    });
  }

  /** True while the station holds a kitchen-ticket mark the service has not had. */
  holdsKotMark(station: Station): boolean {
    return station.terminal.peek(
      () => readQueue().some((e) => e.type === 'MARK_KOT_PRINTED') || readAttention().some((i) => i.entry.type === 'MARK_KOT_PRINTED'),
    );
  }

  async printKot(station: Station, fullStorage = false): Promise<void> {
    // Two terminals that cannot see each other's tickets both print what is owed, and the kitchen gets it
    // twice whatever the software does; the model prints only where the neighbour sees the service's marks.
    const neighbour = this.other(station);
    if (!neighbour.online || this.holdsKotMark(neighbour)) return;
    await this.as(station, async () => {
      const list = (await this.tables()).filter((t) => t.status === 'OCCUPIED');
      if (list.length === 0) return;
      const table = this.rnd.pick(list);
      const shown = await this.loaded(table).catch(() => null);
      if (!shown) return;
      const order = await orderForKitchenTicket(seed.restaurantId, shown, table.id);
      const owed = new Tally();
      for (const line of order.items ?? []) owed.add(String(line.menuItemId), owedToKitchen(line));
      if (owed.counts.size === 0) return;
      const tag = `${station.name} KOT t${this.tableIds.indexOf(table.id)} ${JSON.stringify(owed.plain())}${fullStorage ? ' (storage full)' : ''}`;
      // The mark is kept before the ticket goes to the printer; a mark that cannot be kept prints nothing.
      const journal = () => journalKitchenMark(seed.restaurantId, order, table.id);
      let mark: Awaited<ReturnType<typeof journalKitchenMark>>;
      try {
        mark = await (fullStorage ? withFullStorage(journal) : journal());
      } catch (error) {
        const refusal = refusalMessage(error);
        if (!refusal) throw error;
        this.log.push(`${tag} → not printed: ${refusal}`);
        return;
      }
      for (const [dish, n] of owed.counts) this.kitchen.add(dish, n);
      const via = await deliverKitchenMark(mark);
      this.log.push(`${tag} → ${via}`);
    });
  }

  async pay(station: Station): Promise<void> {
    // Another terminal still holding changes of the table would add to a paid order: the screens ask
    // waiters to sync first, so only a quiet, online neighbour is modelled here.
    const neighbour = this.other(station);
    if (!neighbour.online || !this.quiet(neighbour)) return;
    await this.as(station, async () => {
      const list = (await this.tables()).filter((t) => t.status === 'OCCUPIED' && t.currentOrderId);
      if (list.length === 0) return;
      const table = this.rnd.pick(list);
      await this.payShown(station, table, list, await this.loaded(table).catch(() => null));
    });
  }

  /** The cashier takes the payment of the bill the screen shows (`shown`); what was collected is recorded. */
  async payShown(station: Station, table: Table, list: Table[], shown: Order | null): Promise<void> {
    const method = this.rnd.pick<PaymentMethod>(['CASH', 'UPI', 'CARD']);
    const tag = `${station.name} pay t${this.tableIds.indexOf(table.id)}${shown ? ` ₹${Number(shown.finalAmount)}` : ''}`;
    try {
      const result = await completeOrder(seed.restaurantId, table.currentOrderId!, method, list, table.id, shown);
      if (shown && shown.id === table.currentOrderId) this.collected.set(shown.id, collectedFor(shown).amount!);
      this.log.push(`${tag} → ${result.via}`);
    } catch (error) {
      this.log.push(`${tag} → ${error instanceof OrderRefusal ? 'refused' : 'failed'} (${(error as Error).message})`);
    }
  }

  async remove(station: Station): Promise<void> {
    const neighbour = this.other(station);
    if (!station.online || !neighbour.online || !this.quiet(station) || !this.quiet(neighbour)) return;
    await this.as(station, async () => {
      const list = (await this.tables()).filter((t) => t.status === 'OCCUPIED' && t.currentOrderId);
      if (list.length === 0) return;
      const table = this.rnd.pick(list);
      const { body: order } = await service.request('GET', `/orders/${table.currentOrderId}`, { token: seed.admin.token });
      // Dishes the kitchen has go only with a reason.
      await deleteOrder(seed.restaurantId, order.id, list, table.id, 'Guest left');
      for (const line of order.items ?? []) {
        this.deleted.add(String(line.menuItemId), Number(line.quantity));
        this.deletedPrinted.add(String(line.menuItemId), Number(line.kotPrintedQuantity ?? 0));
      }
      this.deletedIds.add(order.id);
      this.log.push(`${station.name} delete t${this.tableIds.indexOf(table.id)}`);
    });
  }

  async transfer(station: Station): Promise<void> {
    if (!station.online) return;
    await this.as(station, async () => {
      const list = await this.tables();
      const from = list.filter((t) => t.status === 'OCCUPIED' && t.currentOrderId);
      const to = list.filter((t) => t.status === 'EMPTY');
      if (from.length === 0 || to.length === 0) return;
      const source = this.rnd.pick(from);
      const target = this.rnd.pick(to);
      const tag = `${station.name} transfer t${this.tableIds.indexOf(source.id)}→t${this.tableIds.indexOf(target.id)}`;
      try {
        this.log.push(`${tag} → ${await transferOrder(source.currentOrderId!, source.id, target.id)}`);
      } catch (error) {
        this.log.push(`${tag} → refused: ${(error as Error).message}`);
      }
    });
  }

  async sync(station: Station, restart = false): Promise<void> {
    await this.as(station, async () => {
      if (restart) requeueOfflineOrders();
      await replay();
    });
    this.log.push(`${station.name} ${restart ? 'restart + ' : ''}sync (left ${JSON.stringify(this.queued(station))})`);
  }

  // ---- the interleavings of a terminal's harder moments ----

  /** Takes the station off the network (its screen shows the service's state up to then). */
  async goOffline(station: Station): Promise<void> {
    if (!station.online) return;
    await this.as(station, () => this.tables());
    station.online = false;
    this.log.push(`${station.name} offline`);
  }

  /**
   * The session ends in the middle of a pass (a password reset): after `kept` requests the service answers
   * 401. Another restaurant's administrator signs in on the terminal and its pass sends none of the
   * changes; the next sign-in of this restaurant sends them.
   */
  async sessionEnds(station: Station): Promise<void> {
    if (!station.online) return;
    if (this.queued(station).queue === 0) {
      await this.goOffline(station);
      await this.place(station);
      station.online = true;
    }
    let kept = this.rnd.below(2);
    const off = net.rule((method) => (this.acting === station && method !== 'GET' && kept-- <= 0 ? 401 : undefined));
    await this.sync(station);
    off();
    const before = net.calls.length;
    const queued = this.queued(station).queue;
    usePOSStore.setState({ user: { ...signedIn(), id: 'stranger', restaurantId: stranger.restaurantId } });
    await this.as(station, async () => {
      localStorage.setItem('token', stranger.admin.token);
      await replay();
    });
    const sent = net.calls.slice(before).filter((call) => call.method !== 'GET');
    expect(sent, `another restaurant's session sent this restaurant's changes\n${this.log.join('\n')}`).toEqual([]);
    expect(this.queued(station).queue).toBe(queued);
    usePOSStore.setState({ user: signedIn() });
    station.terminal.peek(() => localStorage.setItem('token', seed.admin.token));
    this.log.push(`${station.name} session ended (${queued} queued), another restaurant signed in and out, signed in again`);
    await this.sync(station);
  }

  /** An order change whose answer is lost, then the waiter changes the cart again before anything syncs. */
  async lostThenChanged(station: Station): Promise<void> {
    if (!station.online) return;
    let used = false;
    const off = net.rule((method, path) => {
      if (used || this.acting !== station || method !== 'POST' || path !== '/orders') return undefined;
      used = true;
      return 'lost-answer';
    });
    const placed = await this.place(station);
    off();
    this.log.push(`${station.name} (that answer was lost)`);
    const table = placed ? await this.as(station, async () => (await this.tables()).find((t) => t.currentOrderId === placed)) : undefined;
    if (table) await this.place(station, false, { on: table.id });
    await this.sync(station);
  }

  /** The cashier takes the payment of the bill on screen after the other terminal added to it. */
  async payAgainstEdit(station: Station): Promise<void> {
    const neighbour = this.other(station);
    if (!neighbour.online || !this.quiet(neighbour)) return;
    const shown = await this.as(station, async () => {
      const list = (await this.tables()).filter((t) => t.status === 'OCCUPIED' && t.currentOrderId);
      if (list.length === 0) return null;
      const table = this.rnd.pick(list);
      return { table, list, order: await this.loaded(table).catch(() => null) };
    });
    if (!shown?.order) return;
    await this.place(neighbour, false, { on: shown.table.id });
    await this.as(station, () => this.payShown(station, shown.table, shown.list, shown.order));
  }

  /** An order taken offline with a coupon; the coupon is deleted on the service before the order syncs. */
  async couponDeleted(station: Station): Promise<void> {
    const code = `MODEL${this.rnd.below(1e6)}`;
    const { body: coupon } = await service.request('POST', '/coupons', {
      token: seed.admin.token,
      body: { code, discountPercentage: COUPON_PERCENT, restaurantId: seed.restaurantId },
    });
    await this.goOffline(station);
    const empty = await this.as(station, async () => (await this.tables()).find((t) => t.status === 'EMPTY'));
    const placed = empty ? await this.place(station, false, { on: empty.id, coupon: code }) : null;
    if (placed) this.couponOrders.add(placed);
    await service.request('DELETE', `/coupons/${coupon.id}`, { token: seed.admin.token });
    station.online = true;
    this.log.push(`${station.name} coupon ${code} deleted on the service; online`);
    await this.sync(station);
  }

  /**
   * Two windows of one terminal (one storage) replay at once, with a change of the station's to merge onto
   * the other terminal's edit of the same table.
   */
  async twoWindows(station: Station): Promise<void> {
    const neighbour = this.other(station);
    await this.goOffline(station);
    const placed = await this.place(station);
    const table = placed ? await this.as(station, async () => (await this.tables()).find((t) => t.currentOrderId === placed)) : undefined;
    if (table && neighbour.online) await this.place(neighbour, false, { on: table.id });
    station.online = true;
    const other = await anotherWindow();
    await this.as(station, () => Promise.all([replay(), other.replay()]));
    this.log.push(`${station.name} online; two windows sync at once (left ${JSON.stringify(this.queued(station))})`);
  }

  /**
   * The page reloads while a request of its pass is on its way: that pass never hears the answer, and the
   * reloaded page (once the lease the old page held has lapsed) runs a pass of its own.
   */
  async reloadMidRequest(station: Station): Promise<void> {
    if (!station.online) return;
    if (this.queued(station).queue === 0) {
      await this.goOffline(station);
      await this.place(station);
      station.online = true;
    }
    let hit = false;
    const off = net.rule((method, path) => {
      if (hit || this.acting !== station || method !== 'POST' || !path.startsWith('/orders')) return undefined;
      hit = true;
      return 'lost-answer';
    });
    net.whileAnswering('POST', /^\/orders/, async () => {
      const lease = JSON.parse(localStorage.getItem(REPLAY_LEASE_KEY) ?? 'null') as { holder: string } | null;
      if (lease) localStorage.setItem(REPLAY_LEASE_KEY, JSON.stringify({ ...lease, until: 0 }));
      await (await anotherWindow()).replay();
    });
    await this.sync(station);
    off();
    net.clear();
    this.log.push(`${station.name} reloaded while a request was on its way (left ${JSON.stringify(this.queued(station))})`);
  }

  /** One random step. */
  async step(): Promise<void> {
    const station = this.rnd.pick([this.a, this.b]);
    const roll = this.rnd.below(114);
    if (roll >= 100) {
      tally(['session ends', 'session ends', 'place, storage full', 'KOT, storage full', 'lost answer, changed cart', 'lost answer, changed cart',
        'payment against an edit', 'payment against an edit', 'coupon deleted', 'coupon deleted', 'two windows', 'two windows', 'reload', 'reload'][roll - 100]);
      switch (roll - 100) {
        case 0:
        case 1:
          return this.sessionEnds(station);
        case 2:
          return this.place(station, false, { fullStorage: true }).then(() => undefined);
        case 3:
          return this.printKot(station, true);
        case 4:
        case 5:
          return this.lostThenChanged(station);
        case 6:
        case 7:
          return this.payAgainstEdit(station);
        case 8:
        case 9:
          return this.couponDeleted(station);
        case 10:
        case 11:
          return this.twoWindows(station);
        default:
          return this.reloadMidRequest(station);
      }
    }
    if (roll < 30) return this.place(station).then(() => undefined);
    if (roll < 42) return this.printKot(station);
    if (roll < 50) return this.pay(station);
    if (roll < 54) return this.remove(station);
    if (roll < 58) return this.transfer(station);
    if (roll < 70) {
      // The screen shows the service's state up to the moment the network drops.
      if (station.online) await this.as(station, () => this.tables());
      station.online = !station.online;
      this.log.push(`${station.name} ${station.online ? 'online' : 'offline'}`);
      if (station.online) await this.sync(station);
      return;
    }
    if (roll < 76) return this.sync(station, this.rnd.chance(0.5));
    if (roll < 82) {
      // The station's order requests get gateway errors for a while.
      const victim = station;
      this.stuck = { station: victim, left: 2 + this.rnd.below(4) };
      this.log.push(`${victim.name} stuck ${this.stuck.left} steps`);
      return;
    }
    if (roll < 88) {
      const victim = station;
      const fault = this.rnd.pick(['lost-answer', 403] as const);
      let used = false;
      const off = net.rule((method, path) => {
        if (used || this.acting !== victim || method !== 'POST' || !path.startsWith('/orders')) return undefined;
        used = true;
        return fault;
      });
      this.log.push(`${victim.name} next order request: ${fault}`);
      await this.sync(victim);
      off();
      return;
    }
    // The other terminal (or this one, offline) acts while this one's order request is on its way.
    const neighbour = this.other(station);
    net.whileAnswering('POST', /^\/orders/, async () => {
      if (this.rnd.chance(0.5) && neighbour.online && this.quiet(neighbour)) {
        await (this.rnd.chance(0.7) ? this.place(neighbour, true) : this.printKot(neighbour));
      } else if (this.acting === station) {
        station.online = false;
        await this.place(station, true);
        station.online = true;
      }
    });
    await (this.rnd.chance(0.5) ? this.sync(station) : this.place(station));
    net.clear();
  }

  installStuck(): () => void {
    return net.rule((method, path) => {
      if (!this.stuck || this.acting !== this.stuck.station || method !== 'POST' || !path.startsWith('/orders')) return undefined;
      return 503;
    });
  }

  /** Both online, refused changes retried, queues drained. */
  async settle(): Promise<void> {
    this.stuck = null;
    net.clear();
    this.a.online = true;
    this.b.online = true;
    for (let round = 0; round < 4; round++) {
      for (const station of [this.a, this.b]) {
        await this.as(station, async () => {
          for (const item of readAttention()) {
            if (!readAttention().some((i) => i.id === item.id)) continue;
            if (isBillMoved(item)) {
              // The waiter collects the difference: the payment goes again for the bill as it is now.
              const { body: now } = await service.request('GET', `/orders/${String(item.entry.payload.id)}`, { token: seed.admin.token });
              const owed = collectedFor(now);
              this.collected.set(now.id, owed.amount!);
              retryAttention(item.id, (entry) =>
                entry.type === 'COMPLETE_PAYMENT' ? { ...entry, payload: { ...entry.payload, ...owed } } : entry,
              );
            } else if (item.kind === 'refused' && !keptForAPerson(item)) retryAttention(item.id);
          }
          await replay();
        });
      }
      if (this.settled(this.a) && this.settled(this.b)) return;
    }
  }

  /** Nothing queued, and nothing parked but changes of orders paid meanwhile, which wait for a person. */
  settled(station: Station): boolean {
    return station.terminal.peek(() => readQueue().length === 0 && readAttention().every(keptForAPerson));
  }

  /** Dishes added by changes parked because their order was paid meanwhile: kept, visible, not billed. */
  parked(): Tally {
    const out = new Tally();
    for (const station of [this.a, this.b]) {
      station.terminal.peek(() => {
        for (const item of readAttention().filter(keptForAPerson)) {
          if (item.entry.type !== 'CREATE_ORDER') continue;
          for (const line of (item.entry.payload.items as OrderLinePayload[]) ?? []) out.add(line.menuItemId, line.quantity);
          for (const line of item.entry.base?.items ?? []) out.add(line.menuItemId, -line.quantity);
        }
      });
    }
    return out;
  }

  /** What each terminal still holds, for the failure report. */
  leftovers(): string {
    const out: string[] = [];
    for (const station of [this.a, this.b]) {
      station.terminal.peek(() => {
        out.push(`${station.name} queue ${JSON.stringify(readQueue().map((e) => [e.type, e.payload?.id]))}`);
        out.push(`${station.name} attention ${JSON.stringify(readAttention().map((i) => [i.kind, attentionOrderId(i), i.reason]))}`);
        out.push(`${station.name} replay lease ${localStorage.getItem(REPLAY_LEASE_KEY)}, queue ${JSON.stringify(readQueue())}`);
      });
    }
    return out.join('\n');
  }
}

async function serviceOrders(tableIds: string[]): Promise<Order[]> {
  const { body } = await service.request('GET', '/orders', { token: seed.admin.token, query: { restaurantId: seed.restaurantId } });
  return (body as Order[]).filter((o) => tableIds.includes(String(o.tableId)));
}

async function oneRun(index: number, runSeed: number): Promise<void> {
  const tableIds: string[] = [];
  for (let i = 0; i < TABLES_PER_RUN; i++) {
    const { body } = await service.request('POST', '/tables', {
      token: seed.admin.token,
      body: { number: String(1000 + index * TABLES_PER_RUN + i), capacity: 4, restaurantId: seed.restaurantId },
    });
    tableIds.push(body.id);
  }
  const run = new Run(generator(runSeed), tableIds);
  const firstCall = net.calls.length;
  const name = (id: string) => seed.items.find((item) => item.id === id)?.name ?? id;
  const calls = () =>
    net.calls
      .slice(firstCall)
      .filter((c) => c.method !== 'GET')
      .map((c) => {
        const b = (c.body ?? {}) as { id?: string; baseRevision?: number; items?: { menuItemId: string; quantity: number }[] };
        const lines = (b.items ?? []).map((l) => `${name(l.menuItemId)}×${l.quantity}`).join(',');
        return `  ${c.method} ${c.path} id=${String(b.id ?? '').slice(-4)} base=${b.baseRevision ?? '-'} [${lines}] → ${c.status}`;
      })
      .join('\n');
  const report = (what: string) =>
    `seed ${SEED}, run ${index} (ZK_MODEL_SEED=${SEED}): ${what}\n${run.log.join('\n')}\n${run.leftovers()}\nrequests:\n${calls()}`;
  try {
    for (let s = 0; s < STEPS; s++) {
      const offStuck = run.installStuck();
      await run.step();
      offStuck();
      if (run.stuck && --run.stuck.left <= 0) run.stuck = null;
    }
    await run.settle();
    expect(run.settled(run.a) && run.settled(run.b), report('changes left unsynced')).toBe(true);
    const parked = run.parked();
    if (parked.counts.size > 0) runsWithParkedChanges++;

    // The kitchen gets what is still owed on every open order, from a fresh screen.
    const { body: tables } = await service.request('GET', '/tables', { token: seed.admin.token, query: { restaurantId: seed.restaurantId } });
    const mine = (tables as Table[]).filter((t) => tableIds.includes(t.id));
    let orders = await serviceOrders(tableIds);
    const open = orders.filter((o) => o.status === 'PENDING');
    for (const t of mine) {
      const here = open.filter((o) => o.tableId === t.id);
      expect(here.length, report(`table ${t.id} has ${here.length} open orders`)).toBeLessThanOrEqual(1);
      expect(t.status === 'OCCUPIED' ? t.currentOrderId : null, report(`table ${t.id} does not show its open order`)).toBe(here[0]?.id ?? null);
    }
    for (const o of orders) {
      expect(run.deletedIds.has(o.id), report(`deleted order ${o.id} came back`)).toBe(false);
      for (const line of o.items ?? []) {
        expect(Number(line.kotPrintedQuantity ?? 0), report(`order ${o.id} records more printed than ordered`)).toBeLessThanOrEqual(Number(line.quantity));
      }
    }
    await run.as(run.a, async () => {
      for (const o of open) {
        for (const line of o.items ?? []) run.kitchen.add(String(line.menuItemId), owedToKitchen(line));
        await markKotPrinted(seed.restaurantId, o, o.tableId);
        await completeOrder(seed.restaurantId, o.id, 'CASH', mine, o.tableId, o);
        run.collected.set(o.id, collectedFor(o).amount!);
      }
    });

    orders = await serviceOrders(tableIds);
    const billed = new Tally();
    for (const o of orders) for (const line of o.items ?? []) billed.add(String(line.menuItemId), Number(line.quantity));
    const expectedBilled = new Tally();
    for (const [dish, n] of run.added.counts) expectedBilled.add(dish, n);
    for (const [dish, n] of run.deleted.counts) expectedBilled.add(dish, -n);
    for (const [dish, n] of parked.counts) expectedBilled.add(dish, -n);
    expect(billed.plain(), report('dishes on the orders differ from what the waiters added')).toEqual(expectedBilled.plain());

    // Every paid order was paid at what its cashier collected (a moved bill waited for the difference), and
    // no order lost the discount of a coupon it was taken with.
    for (const o of orders) {
      const collected = run.collected.get(o.id);
      if (o.status === 'COMPLETED' && collected !== undefined) {
        expect(collectedFor(o).amount, report(`order ${o.id} was paid at another amount than collected (₹${collected})`)).toBe(collected);
      }
      if (o.couponCode || run.couponOrders.has(o.id)) {
        expect(Number(o.discountAmount), report(`order ${o.id} lost the discount of its coupon`)).toBeGreaterThan(0);
      }
    }

    // What each order records as printed is what its tickets carried (paid orders may owe the kitchen nothing
    // more). A ticket printed of a change that was then parked carried dishes no order records.
    const recorded = new Tally();
    for (const o of orders) for (const line of o.items ?? []) recorded.add(String(line.menuItemId), Number(line.kotPrintedQuantity ?? 0));
    for (const [dish, n] of run.deletedPrinted.counts) recorded.add(dish, n);
    if (parked.counts.size === 0) {
      expect(run.kitchen.plain(), report('the kitchen got a dish twice or not at all')).toEqual(recorded.plain());
    } else {
      for (const [dish, n] of recorded.counts) {
        expect(n, report(`recorded as printed but never printed: ${dish}`)).toBeLessThanOrEqual(run.kitchen.counts.get(dish) ?? 0);
      }
    }
  } finally {
    net.clear();
  }
}

describe.skipIf(!liveServiceAvailable)('two terminals, random interleavings', () => {
  it(`${RUNS} random sequences keep every dish, once, on the right order`, async () => {
    console.info(`order model: seed ${SEED}, ${RUNS} runs (ZK_MODEL_SEED / ZK_MODEL_RUNS to change)`);
    const rnd = generator(SEED);
    for (let index = 0; index < RUNS; index++) await oneRun(index, rnd.below(2 ** 31));
    console.info(`order model: ${runsWithParkedChanges} of ${RUNS} runs ended with changes of an order paid meanwhile kept for a person`);
    console.info(`order model: hard moments ${JSON.stringify(Object.fromEntries(hardMoments))}`);
    // Bill numbers stay unique across everything this restaurant billed.
    const { body } = await service.request('GET', '/orders', { token: seed.admin.token, query: { restaurantId: seed.restaurantId } });
    const numbers = (body as Order[]).map((o) => String(o.billNumber));
    expect(new Set(numbers).size).toBe(numbers.length);
  }, 40 * 60 * 1000);
});
