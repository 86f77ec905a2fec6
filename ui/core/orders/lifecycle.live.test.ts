// The order lifecycle against the real cloud service, with adversarial timing on the network between:
// each case once lost, duplicated or misprinted an order line.
import { describe, expect, it, vi } from 'vitest';
import { newId } from '../ids';
import {
  enqueueCreateMenuItem,
  enqueueCreateTable,
  enqueueDeleteTable,
  enqueueUpdateMenuItem,
  movedToTable,
  readAttention,
  readOfflineOrders,
  readQueue,
  replay,
  requeueOfflineOrders,
  retryAttention,
  StorageFullError,
  writeCache,
} from '../offline';
import type { CartLine } from '../store';
import type { Order, Table } from '../types';
import { liveServiceAvailable, liveSuiteHooks, Terminal, type LiveService, type Network, type Seed } from '../testing/liveService';
import { loadTableOrder } from './keptOrders';
import { completeOrder, deleteOrder, markKotPrinted, ORDER_TEXT, orderForKitchenTicket, OrderRefusal, placeOrder, transferOrder } from './lifecycle';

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

const admin = () => ({ token: seed.admin.token });
const item = (name: string) => seed.items.find((candidate) => candidate.name === name)!;
const line = (name: string, quantity: number): CartLine => ({ ...item(name), id: item(name).id, quantity });
const figures = { subtotal: 0, discount: 0, tax: 0, total: 0 };

async function tables(): Promise<Table[]> {
  return (await service.request('GET', '/tables', { ...admin(), query: { restaurantId: seed.restaurantId } })).body;
}
async function table(number: string): Promise<Table> {
  return (await tables()).find((candidate) => String(candidate.number) === number)!;
}
async function order(id: string): Promise<Order> {
  return (await service.request('GET', `/orders/${id}`, admin())).body;
}
async function pending(): Promise<Order[]> {
  return (await service.request('GET', '/orders', { ...admin(), query: { restaurantId: seed.restaurantId, status: 'PENDING' } })).body;
}
/** Quantities (and printed counts) per dish name. */
function dishes(o: Order): Record<string, string> {
  const out: Record<string, string> = {};
  for (const l of o.items ?? []) out[String(l.name)] = `${l.quantity}/${l.kotPrintedQuantity ?? 0}`;
  return out;
}

/** Places the cart on the table as this terminal sees it now (the table as given, the order as loaded). */
function place(t: Table, cart: CartLine[], loaded: Order | null, list: Table[] = [t]) {
  return placeOrder({ restaurantId: seed.restaurantId, table: t, tables: list, cart, couponCode: null, figures, loaded });
}

describe.skipIf(!liveServiceAvailable)('orders stay whole under any interleaving', () => {
  it('an online update waits behind a stuck queued create of the same order, and both arrive in order', async () => {
    const t1 = await table('1');
    net.online = false;
    const first = await place(t1, [line('Paneer Tikka', 1)], null);
    expect(first.via).toBe('queue');
    net.online = true;
    const stuck = net.rule((method, path) => (method === 'POST' && path === '/orders' ? 503 : undefined));
    const occupied = first.via === 'queue' ? first.tables[0] : t1;
    const second = await place(occupied, [line('Paneer Tikka', 1), line('Dal Makhani', 2)], first.order);
    expect(second.via).toBe('queue');
    expect(readQueue().map((e) => e.type)).toEqual(['CREATE_ORDER', 'CREATE_ORDER']);
    stuck();
    await replay();
    expect(readQueue()).toEqual([]);
    const open = await pending();
    expect(open).toHaveLength(1);
    expect(dishes(open[0])).toEqual({ 'Paneer Tikka': '1/0', 'Dal Makhani': '2/0' });
  });

  it('an edit made while the pass sends the same create is sent after it, not dropped', async () => {
    const t2 = await table('2');
    net.online = false;
    const first = await place(t2, [line('Butter Naan', 2)], null);
    net.online = true;
    net.whileAnswering('POST', /^\/orders$/, async () => {
      net.online = false;
      const edited = first.via === 'queue' ? first.tables[0] : t2;
      await place(edited, [line('Butter Naan', 4), line('Veg Spring Roll', 1)], readOfflineOrders()[0]);
      net.online = true;
    });
    await replay();
    await replay();
    expect(readQueue()).toEqual([]);
    expect(dishes((await pending())[0])).toEqual({ 'Butter Naan': '4/0', 'Veg Spring Roll': '1/0' });
  });

  it('a KOT printed while the create is still queued is recorded on the replayed order, so the kitchen gets it once', async () => {
    const t3 = await table('3');
    net.online = false;
    const placed = await place(t3, [line('Dal Makhani', 3)], null);
    net.online = true;
    const stuck = net.rule((method, path) => (method === 'POST' && path === '/orders' ? 502 : undefined));
    expect(await markKotPrinted(seed.restaurantId, placed.order, t3.id)).toBe('queue');
    stuck();
    await replay();
    expect(dishes(await order(placed.order.id))).toEqual({ 'Dal Makhani': '3/3' });
  });

  it("an offline update of a table whose order this terminal does not hold is refused and nothing is queued", async () => {
    const t4 = await table('4');
    await service.request('POST', '/orders', { ...admin(), body: { restaurantId: seed.restaurantId, tableId: t4.id, items: [{ menuItemId: item('Paneer Tikka').id, quantity: 2 }] } });
    net.online = false;
    await expect(place(await table('4'), [line('Butter Naan', 1)], null)).rejects.toEqual(new OrderRefusal(ORDER_TEXT.notAvailableOffline));
    expect(readQueue()).toEqual([]);
    expect(readOfflineOrders()).toEqual([]);
  });

  it('a completed or deleted order is never sent again: no copy left to re-queue, and a deleted id is gone for good', async () => {
    const t1 = await table('1');
    net.online = false;
    const paid = await place(t1, [line('Paneer Tikka', 1)], null);
    net.online = true;
    await replay();
    await completeOrder(seed.restaurantId, paid.order.id, 'UPI', await tables(), t1.id);
    requeueOfflineOrders();
    expect(readQueue()).toEqual([]);

    const t2 = await table('2');
    net.online = false;
    const gone = await place(t2, [line('Dal Makhani', 1)], null);
    net.online = true;
    await replay();
    await deleteOrder(seed.restaurantId, gone.order.id, await tables(), t2.id);
    const again = await service.request('POST', '/orders', {
      ...admin(),
      allowFailure: true,
      body: { id: gone.order.id, restaurantId: seed.restaurantId, tableId: t2.id, items: [{ menuItemId: item('Dal Makhani').id, quantity: 1 }] },
    });
    expect(again.status).toBe(409);
    expect(again.body.code).toBe('ORDER_GONE');
    expect(await pending()).toEqual([]);
  });

  it('an update after a queued KOT mark stays behind the mark: only printed quantities are recorded as printed', async () => {
    const t3 = await table('3');
    net.online = false;
    const placed = await place(t3, [line('Butter Naan', 2)], null);
    await markKotPrinted(seed.restaurantId, placed.order, t3.id);
    const list = placed.via === 'queue' ? placed.tables : [t3];
    await place(list.find((t) => t.id === t3.id)!, [line('Butter Naan', 5)], readOfflineOrders()[0], list);
    expect(readQueue().map((e) => e.type)).toEqual(['CREATE_ORDER', 'MARK_KOT_PRINTED', 'CREATE_ORDER']);
    net.online = true;
    await replay();
    expect(dishes((await pending())[0])).toEqual({ 'Butter Naan': '5/2' });
  });

  it("an order whose dish or table was deleted meanwhile still reaches the service, and the table's loss needs attention", async () => {
    const t4 = await table('4');
    net.online = false;
    const placed = await place(t4, [line('Veg Spring Roll', 2), line('Paneer Tikka', 1)], null);
    await service.request('DELETE', `/menu-items/${item('Veg Spring Roll').id}`, admin());
    await service.request('DELETE', `/tables/${t4.id}`, admin());
    net.online = true;
    await replay();
    const kept = await order(placed.order.id);
    expect(dishes(kept)).toEqual({ 'Veg Spring Roll': '2/0', 'Paneer Tikka': '1/0' });
    expect(kept.needsTable).toBe(true);
    expect(readAttention().map((a) => a.kind)).toEqual(['needs-table']);
  });

  it("two terminals updating one table: the second update keeps the first's lines and says so", async () => {
    const a = new Terminal(seed.admin.token);
    const b = new Terminal(seed.admin.token);
    const t1 = await table('1');
    const created = await a.run(() => place(t1, [line('Dal Makhani', 1)], null));
    const occupied = await table('1');
    const loaded = await order(created.order.id);
    await a.run(() => place(occupied, [line('Dal Makhani', 1), line('Butter Naan', 2)], loaded));
    const second = await b.run(() => place(occupied, [line('Dal Makhani', 2)], loaded));
    expect(second).toMatchObject({ via: 'service', merged: true });
    expect(dishes(await order(created.order.id))).toEqual({ 'Dal Makhani': '2/0', 'Butter Naan': '2/0' });

    // The same through the queue: B's offline change merges onto A's newer version at replay.
    const current = await order(created.order.id);
    net.online = false;
    await b.run(() => place(occupied, [line('Dal Makhani', 2), line('Butter Naan', 2), line('Paneer Tikka', 1)], current));
    net.online = true;
    await a.run(() => place(occupied, [line('Dal Makhani', 3), line('Butter Naan', 2)], current));
    await b.run(() => replay());
    expect(dishes(await order(created.order.id))).toEqual({ 'Dal Makhani': '3/0', 'Butter Naan': '2/0', 'Paneer Tikka': '1/0' });
  });

  it('a create whose answer is lost is not applied twice when the pass sends it again', async () => {
    const t2 = await table('2');
    net.online = false;
    await place(t2, [line('Paneer Tikka', 2)], null);
    net.online = true;
    const lost = net.rule((method, path) => (method === 'POST' && path === '/orders' ? 'lost-answer' : undefined));
    await replay();
    lost();
    await replay();
    const open = await pending();
    expect(open).toHaveLength(1);
    expect(dishes(open[0])).toEqual({ 'Paneer Tikka': '2/0' });
    expect(Number(open[0].billNumber)).toBe(1);
  });

  it('an online change whose answer was lost, then pressed again with more in the cart, is applied once and raises no alarm', async () => {
    const placed = await place(await table('1'), [line('Paneer Tikka', 1)], null);
    const t1 = await table('1');
    // What the cart shows: the change on its way stays on screen whatever happens to the request.
    let shown: Order = placed.order;
    const lost = net.rule((method, path) => (method === 'POST' && path === '/orders' ? 'lost-answer' : undefined));
    try {
      const first = await place(t1, [line('Paneer Tikka', 1), line('Dal Makhani', 1)], shown);
      if (first.via === 'queue') shown = first.order;
    } catch {
      // the waiter is told it failed; the cart still holds the change
    }
    lost();
    const second = await place(t1, [line('Paneer Tikka', 1), line('Dal Makhani', 1), line('Butter Naan', 1)], shown);
    await replay();
    expect(readQueue()).toEqual([]);
    expect(second.via === 'service' && second.merged).toBe(false);
    expect(dishes(await order(placed.order.id))).toEqual({ 'Paneer Tikka': '1/0', 'Dal Makhani': '1/0', 'Butter Naan': '1/0' });
  });

  it("this terminal's own kitchen mark does not turn its next update into another terminal's change", async () => {
    const placed = await place(await table('1'), [line('Paneer Tikka', 1)], null);
    const t1 = await table('1');
    const ticket = await orderForKitchenTicket(seed.restaurantId, placed.order, t1.id);
    expect(await markKotPrinted(seed.restaurantId, ticket, t1.id)).toBe('service');
    const again = await place(t1, [line('Paneer Tikka', 1), line('Dal Makhani', 1)], placed.order);
    expect(again.via === 'service' && again.merged).toBe(false);
    expect(dishes(await order(placed.order.id))).toEqual({ 'Paneer Tikka': '1/1', 'Dal Makhani': '1/0' });
  });

  it('a payment taken offline is not completed at a bill another terminal raised meanwhile: it waits under Needs attention with both figures', async () => {
    const placed = await place(await table('1'), [line('Paneer Tikka', 1)], null);
    const t1 = await table('1');
    writeCache('active_orders', seed.restaurantId, [await order(placed.order.id)]);
    net.online = false;
    expect((await completeOrder(seed.restaurantId, placed.order.id, 'CASH', [t1], t1.id)).via).toBe('queue');
    // Another terminal adds a dish before the payment arrives.
    const current = await order(placed.order.id);
    const items = [...(current.items ?? []).map((l) => ({ menuItemId: l.menuItemId, quantity: l.quantity, price: Number(l.price) })), { menuItemId: item('Dal Makhani').id, quantity: 1, price: 260 }];
    await service.request('POST', '/orders', { ...admin(), body: { id: current.id, restaurantId: seed.restaurantId, tableId: t1.id, items, couponCode: null, baseRevision: current.revision } });
    net.online = true;
    await replay();
    expect((await order(placed.order.id)).status).toBe('PENDING');
    expect(readQueue()).toEqual([]);
    expect(readAttention().map((entry) => entry.reason)).toEqual([
      expect.stringMatching(/^Paid ₹[\d,]+\.\d\d offline; the bill is now ₹[\d,]+\.\d\d\. Collect the difference or correct the order\.$/),
    ]);
  });

  it('a payment taken on screen is not completed at a bill another terminal raised since it was shown: the cashier is told both figures', async () => {
    const placed = await place(await table('1'), [line('Paneer Tikka', 1)], null);
    const t1 = await table('1');
    const shown = await order(placed.order.id);
    const items = [...(shown.items ?? []).map((l) => ({ menuItemId: l.menuItemId, quantity: l.quantity, price: Number(l.price) })), { menuItemId: item('Dal Makhani').id, quantity: 1, price: 260 }];
    await service.request('POST', '/orders', { ...admin(), body: { id: shown.id, restaurantId: seed.restaurantId, tableId: t1.id, items, couponCode: null, baseRevision: shown.revision } });
    const refused = await completeOrder(seed.restaurantId, shown.id, 'CASH', [t1], t1.id, shown).catch((error: unknown) => error);
    expect(refused).toBeInstanceOf(OrderRefusal);
    const now = await order(shown.id);
    expect((refused as Error).message).toBe(ORDER_TEXT.billMoved(Number(shown.finalAmount), Number(now.finalAmount)));
    expect(now.status).toBe('PENDING');
    expect(readQueue()).toEqual([]);
    // Paid again on the bill as it is now, it completes.
    expect((await completeOrder(seed.restaurantId, shown.id, 'CASH', [t1], t1.id, now)).via).toBe('service');
    expect((await order(shown.id)).status).toBe('COMPLETED');
  });

  it('an order taken offline with a coupon deleted before it synced keeps the discount it was paid with', async () => {
    await service.request('POST', '/coupons', { ...admin(), body: { code: 'FEST10', discountPercentage: 10, restaurantId: seed.restaurantId } });
    const t3 = await table('3');
    net.online = false;
    const taken = await placeOrder({ restaurantId: seed.restaurantId, table: t3, tables: [t3], cart: [line('Paneer Tikka', 1)], couponCode: 'FEST10', figures, loaded: null });
    expect(taken.via).toBe('queue');
    const coupons = (await service.request('GET', '/coupons', { ...admin(), query: { restaurantId: seed.restaurantId } })).body;
    for (const coupon of coupons) await service.request('DELETE', `/coupons/${coupon.id}`, admin());
    net.online = true;
    await replay();
    expect(readQueue()).toEqual([]);
    const [stored] = await pending();
    expect(Number(stored.discountAmount)).toBeCloseTo(22, 2);
  });

  it('a full storage refuses the offline order with nothing half-written', async () => {
    const t3 = await table('3');
    net.online = false;
    const before = { queue: localStorage.getItem('offline_sync_queue'), store: localStorage.getItem('offline_orders_queue') };
    const setItem = Storage.prototype.setItem;
    let writes = 0;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (++writes === 2) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      setItem.call(this, key, value);
    });
    await expect(place(t3, [line('Butter Naan', 1)], null)).rejects.toBeInstanceOf(StorageFullError);
    vi.mocked(Storage.prototype.setItem).mockRestore();
    expect({ queue: localStorage.getItem('offline_sync_queue'), store: localStorage.getItem('offline_orders_queue') }).toEqual(before);
  });

  it("a KOT mark still queued counts when the table's order is loaded again from the service", async () => {
    const t1 = await table('1');
    const placed = await place(t1, [line('Paneer Tikka', 2)], null);
    const noAnswer = net.rule((method, path) => (path.endsWith('/kot-printed') ? 'no-answer' : undefined));
    expect(await markKotPrinted(seed.restaurantId, placed.order, t1.id)).toBe('queue');
    const again = await loadTableOrder(placed.order.id, t1.id, seed.restaurantId);
    expect(again.order?.items?.map((l) => l.kotPrintedQuantity)).toEqual([2]);
    noAnswer();
  });

  it("an edit queued while its order's create is merged onto another terminal's order keeps that terminal's lines", async () => {
    const t2 = await table('2');
    await service.request('POST', '/orders', { ...admin(), body: { restaurantId: seed.restaurantId, tableId: t2.id, items: [{ menuItemId: item('Dal Makhani').id, quantity: 1, price: 260 }] } });
    net.online = false;
    const mine = await place(t2, [line('Butter Naan', 1)], null);
    net.online = true;
    net.whileAnswering('POST', /^\/orders$/, async () => {
      net.online = false;
      await place(mine.via === 'queue' ? mine.tables[0] : t2, [line('Butter Naan', 2)], readOfflineOrders()[0]);
      net.online = true;
    });
    await replay();
    await replay();
    expect(readQueue()).toEqual([]);
    const open = await pending();
    expect(open).toHaveLength(1);
    expect(dishes(open[0])).toEqual({ 'Dal Makhani': '1/0', 'Butter Naan': '2/0' });
  });

  it('an update kept after its order was paid on another terminal, moved to a table, takes its later kitchen-ticket mark along', async () => {
    const t1 = await table('1');
    const t2 = await table('2');
    const placed = await place(t1, [line('Dal Makhani', 1)], null);
    const loaded = await order(placed.order.id);
    net.online = false;
    const updated = await place(await table('1'), [line('Dal Makhani', 1), line('Butter Naan', 2)], loaded);
    expect(await markKotPrinted(seed.restaurantId, updated.order, t1.id)).toBe('queue');
    await service.request('POST', `/orders/${placed.order.id}/complete-payment`, { ...admin(), body: { paymentMethod: 'CARD' } });
    net.online = true;
    await replay();
    const refused = readAttention().find((item) => item.entry.type === 'CREATE_ORDER')!;
    expect(readAttention()).toHaveLength(2);

    retryAttention(refused.id, (entry) => movedToTable(entry, t2.id, newId));
    await replay();

    expect(readAttention()).toEqual([]);
    expect(readQueue()).toEqual([]);
    const open = await pending();
    expect(open.map((o) => o.tableId)).toEqual([t2.id]);
    expect(dishes(open[0])).toEqual({ 'Butter Naan': '2/2' });
  });

  it('a table created offline whose answer was lost is created once, and its second send is taken as delivered', async () => {
    net.online = false;
    enqueueCreateTable({ id: newId(), number: '9', capacity: 4, restaurantId: seed.restaurantId, status: 'EMPTY' });
    net.online = true;
    const lost = net.rule((method, path) => (method === 'POST' && path === '/tables' ? 'lost-answer' : undefined));
    await replay();
    lost();
    await replay();
    expect(readQueue()).toEqual([]);
    expect(readAttention()).toEqual([]);
    expect((await tables()).filter((t) => String(t.number) === '9')).toHaveLength(1);
  });
  it('a table created offline whose answer was lost, then deleted offline, is gone from the service', async () => {
    net.online = false;
    const id = newId();
    enqueueCreateTable({ id, number: '9', capacity: 4, restaurantId: seed.restaurantId, status: 'EMPTY' });
    net.online = true;
    const lost = net.rule((method, path) => (method === 'POST' && path === '/tables' ? 'lost-answer' : undefined));
    await replay();
    lost();
    net.online = false;
    enqueueDeleteTable({ id });
    net.online = true;
    await replay();
    expect(readQueue()).toEqual([]);
    expect((await tables()).filter((t) => t.id === id)).toEqual([]);
  });

  it('a dish created offline whose answer was lost keeps the edit made offline after it', async () => {
    net.online = false;
    const id = newId();
    const { categoryId } = seed.items[0];
    enqueueCreateMenuItem({ id, name: 'Lassi', price: 60, categoryId, image: '🥛', isAvailable: true, restaurantId: seed.restaurantId });
    net.online = true;
    const lost = net.rule((method, path) => (method === 'POST' && path === '/menu-items' ? 'lost-answer' : undefined));
    await replay();
    lost();
    net.online = false;
    enqueueUpdateMenuItem({ id, name: 'Sweet Lassi', price: 70, categoryId, image: '🥛', isAvailable: true });
    net.online = true;
    await replay();
    expect(readQueue()).toEqual([]);
    expect(readAttention()).toEqual([]);
    const stored = (await service.request('GET', '/menu-items', { ...admin(), query: { restaurantId: seed.restaurantId } })).body;
    expect(stored.filter((m: { id: string }) => m.id === id).map((m: { name: string; price: unknown }) => [m.name, Number(m.price)])).toEqual([['Sweet Lassi', 70]]);
  });
  it("offline tickets of two orders that meet on one table each count once on the merged order", async () => {
    const a = new Terminal(seed.admin.token);
    const b = new Terminal(seed.admin.token);
    const [t1, t2] = [await table('1'), await table('2')];
    const first = await a.run(() => place(t1, [line('Veg Spring Roll', 1)], null));
    const shownOnB = await order(first.order.id);
    net.online = false;
    await b.run(async () => {
      // B, offline: a new order on table 2 (empty as it last saw it) and a ticket for each order.
      const second = await place(t2, [line('Veg Spring Roll', 2)], null);
      await markKotPrinted(seed.restaurantId, second.order, t2.id);
      await markKotPrinted(seed.restaurantId, shownOnB, t1.id);
    });
    net.online = true;
    // A moves the first order to table 2, where B's order meets it when B syncs.
    await a.run(() => transferOrder(first.order.id, t1.id, t2.id));
    await b.run(() => replay());
    expect(b.peek(() => readQueue())).toEqual([]);
    expect(dishes(await order(first.order.id))).toEqual({ 'Veg Spring Roll': '3/3' });
  });
});
