// The offline journal inside the host, with the host faked at the bridge's boundary (window.__HOST__):
// the newer copy wins at start, an offline order is on disk before the screen shows it, and a refused
// journal write refuses the order with the cart kept.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Journal = typeof import('./journal');
type Offline = typeof import('./index');
type Placement = typeof import('../../pos/orderPlacement');

interface FakeHost {
  disk: Map<string, string>;
  writes: { key: string; value: string }[];
  /** Set: every write fails with this text. */
  failWith: string | null;
  /** Set: writes wait until released. */
  hold: boolean;
  release: () => void;
  /** Writes waiting while held. */
  held: () => number;
}

function fakeHost(): FakeHost {
  let held: (() => void)[] = [];
  const host: FakeHost = {
    disk: new Map(),
    writes: [],
    failWith: null,
    hold: false,
    release: () => {
      const waiting = held;
      held = [];
      waiting.forEach((go) => go());
    },
    held: () => held.length,
  };
  const invoke = async (command: string, args: { key: string; value?: string }) => {
    if (command === 'offline_journal_read') return host.disk.get(args.key) ?? null;
    if (command !== 'offline_journal_write') throw new Error(`Command ${command} not found`);
    if (host.hold) await new Promise<void>((go) => held.push(go));
    if (host.failWith) throw host.failWith;  // the host answers an error as its bare text
    host.writes.push({ key: args.key, value: args.value! });
    host.disk.set(args.key, args.value!);
    return null;
  };
  (window as { __HOST__?: object }).__HOST__ = { core: { invoke } };
  return host;
}

// The bridge decides at load whether it runs in the host, so each case loads the modules afresh.
async function load(): Promise<{ journal: Journal; offline: Offline; placement: Placement }> {
  vi.resetModules();
  return {
    journal: await import('./journal'),
    offline: await import('./index'),
    placement: await import('../../pos/orderPlacement'),
  };
}

const onDisk = (host: FakeHost, key: string) => JSON.parse(host.disk.get(key) ?? 'null');

let host: FakeHost;
beforeEach(() => {
  localStorage.clear();
  host = fakeHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete (window as { __HOST__?: object }).__HOST__;
  vi.restoreAllMocks();
});

describe('at start', () => {
  it('takes the newer of journal and local storage for each document', async () => {
    const cases = [
      // key, local storage text and seq, journal document, expected local text afterwards, journal rewritten
      { key: 'offline_sync_queue', local: '[{"id":"old"}]', seq: 4, journal: { seq: 5, value: [{ id: 'new' }] }, expect: '[{"id":"new"}]', rewritten: false },
      { key: 'offline_orders_queue', local: '[{"id":"mirror"}]', seq: 7, journal: { seq: 6, value: [] }, expect: '[{"id":"mirror"}]', rewritten: true },
      { key: 'offline_attention', local: null, seq: 0, journal: { seq: 2, value: [{ id: 'a' }] }, expect: '[{"id":"a"}]', rewritten: false },
    ];
    const seqs: Record<string, number> = {};
    for (const c of cases) {
      if (c.local !== null) localStorage.setItem(c.key, c.local);
      if (c.seq) seqs[c.key] = c.seq;
      host.disk.set(c.key, JSON.stringify(c.journal));
    }
    localStorage.setItem('offline_journal_seq', JSON.stringify(seqs));
    const { journal } = await load();
    await journal.restoreFromJournalOnce();
    await journal.journalSettled(journal.JOURNALED_KEYS);
    for (const c of cases) {
      expect(localStorage.getItem(c.key), c.key).toBe(c.expect);
      expect(host.writes.some((w) => w.key === c.key), c.key).toBe(c.rewritten);
      expect(onDisk(host, c.key).value, c.key).toEqual(JSON.parse(c.expect));
    }
    // The mirror's numbers follow: a later write is newer than both copies.
    expect(JSON.parse(localStorage.getItem('offline_journal_seq')!)).toMatchObject({ offline_sync_queue: 5, offline_attention: 2 });
    expect(journal.currentSeq('offline_orders_queue')).toBeGreaterThan(7);
  });

  it('copies a queue kept before the journal existed into it, and leaves other keys alone', async () => {
    localStorage.setItem('offline_sync_queue', '[{"id":"q"}]');
    localStorage.setItem('token', 'secret');
    const { journal } = await load();
    await journal.restoreFromJournalOnce();
    await journal.journalSettled(journal.JOURNALED_KEYS);
    expect(onDisk(host, 'offline_sync_queue')).toEqual({ seq: 1, value: [{ id: 'q' }] });
    expect(host.writes.map((w) => w.key)).toEqual(['offline_sync_queue']);
  });

  it('does nothing in a plain browser', async () => {
    delete (window as { __HOST__?: object }).__HOST__;
    localStorage.setItem('offline_sync_queue', '[]');
    const { journal, offline } = await load();
    await journal.restoreFromJournalOnce();
    offline.enqueueDeleteTable({ id: 't' });
    expect(localStorage.getItem('offline_journal_seq')).toBeNull();
    expect(await offline.durably(() => 1)).toBe(1);
    expect(host.writes).toEqual([]);
  });
});

describe('placing an order offline', () => {
  const table = { id: 'table-1', number: '1', status: 'EMPTY', restaurantId: 'r1' };
  const cart = [{ id: 'dish-1', name: 'Paneer Tikka', price: 250, quantity: 2 }];

  function posContext() {
    const snapshot = {
      user: null,
      restaurantId: 'r1',
      restaurant: null,
      gstRate: 5,
      tables: [table],
      selectedTable: table,
      cart,
      appliedCoupon: '',
      figures: { subtotal: 500, discount: 0, taxable: 500, gstRate: 5, tax: 25, total: 525, cgst: 12.5, sgst: 12.5, roundOff: 0, mode: 'NONE' as const },
      previewOrder: null,
      previewMode: 'kot' as const,
      localOrdersPath: null,
      loadedOrder: null,
      cartLoading: false,
    };
    const effects = {
      setPreviewOrder: vi.fn(),
      setPreviewMode: vi.fn(),
      setPreviewOpen: vi.fn(),
      setOccupiedOpen: vi.fn(),
      setTransferOpen: vi.fn(),
      setPaymentOpen: vi.fn(),
      setPickerOpen: vi.fn(),
      selectTable: vi.fn(),
      replaceTablesOffline: vi.fn(),
      replaceTables: vi.fn(),
      refreshTables: vi.fn(async () => {}),
      reload: vi.fn(async () => {}),
      clearCart: vi.fn(),
      resetCoupon: vi.fn(),
    };
    return { now: () => snapshot, ...effects };
  }

  beforeEach(() => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
  });

  it('shows the order only once the queue and the order are on disk', async () => {
    const { journal, placement } = await load();
    await journal.restoreFromJournalOnce();
    const ctx = posContext();
    host.hold = true;
    const placing = placement.placeOrder(ctx);
    await vi.waitFor(() => expect(host.disk.size + host.writes.length).toBe(0));
    await new Promise((settle) => setTimeout(settle, 0));
    expect(ctx.setPreviewOpen).not.toHaveBeenCalled();
    expect(ctx.clearCart).not.toHaveBeenCalled();
    host.hold = false;
    host.release();
    await placing;
    expect(ctx.setPreviewOpen).toHaveBeenCalledWith(true);
    const queue = onDisk(host, 'offline_sync_queue');
    const orders = onDisk(host, 'offline_orders_queue');
    expect(queue.value).toHaveLength(1);
    expect(queue.value[0]).toMatchObject({ type: 'CREATE_ORDER', payload: { tableId: 'table-1' } });
    expect(orders.value.map((order: { id: string }) => order.id)).toEqual([queue.value[0].payload.id]);
    // The mirror carries the same numbers.
    expect(JSON.parse(localStorage.getItem('offline_journal_seq')!)).toEqual({
      offline_sync_queue: queue.seq,
      offline_orders_queue: orders.seq,
    });
  });

  it('sends the queue and the order to the disk together, not one after the other', async () => {
    const { journal, placement } = await load();
    await journal.restoreFromJournalOnce();
    host.hold = true;
    const placing = placement.placeOrder(posContext());
    // Each round trip waits for the page to be free; two documents in turn would wait twice.
    await vi.waitFor(() => expect(host.held()).toBe(2));
    host.hold = false;
    host.release();
    await placing;
    expect(onDisk(host, 'offline_sync_queue').value).toHaveLength(1);
  });

  it('refuses the order with the cause when the journal write fails, keeping the cart and nothing queued', async () => {
    const { journal, offline, placement } = await load();
    await journal.restoreFromJournalOnce();
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const ctx = posContext();
    host.failWith = 'Could not store the offline journal: cannot write /p/offline_sync_queue.json.tmp: No space left on device';
    await placement.placeOrder(ctx);
    expect(alert).toHaveBeenCalledTimes(1);
    expect(alert.mock.calls[0][0]).toContain('No space left on device');
    expect(alert.mock.calls[0][0]).toContain('the order is still on screen');
    expect(ctx.clearCart).not.toHaveBeenCalled();
    expect(ctx.setPreviewOpen).not.toHaveBeenCalled();
    expect(offline.readQueue()).toEqual([]);
    expect(offline.readOfflineOrders()).toEqual([]);

    // Once the disk takes writes again the same cart is placed, once.
    host.failWith = null;
    await placement.placeOrder(ctx);
    expect(ctx.setPreviewOpen).toHaveBeenCalledWith(true);
    expect(offline.readQueue()).toHaveLength(1);
    await journal.journalSettled(journal.JOURNALED_KEYS);
    expect(onDisk(host, 'offline_sync_queue').value).toHaveLength(1);
  });

  it('journals later writes in order, the newest last, and a restart reads them back', async () => {
    const first = await load();
    await first.journal.restoreFromJournalOnce();
    await first.offline.durably(() => first.offline.enqueueCreateTable({ id: 't1', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }));
    first.offline.enqueueDeleteTable({ id: 't1' });  // cancels the queued create
    await first.journal.journalSettled(first.journal.JOURNALED_KEYS);
    expect(onDisk(host, 'offline_sync_queue').value).toEqual([]);

    // A crash lost local storage: the journal brings the queue back as it was last written.
    host.disk.set('offline_sync_queue', JSON.stringify({ seq: 9, value: [{ id: 'kept' }] }));
    localStorage.clear();
    const second = await load();
    await second.journal.restoreFromJournalOnce();
    expect(second.offline.readQueue()).toEqual([{ id: 'kept' }]);
  });

  it('a management screen\'s offline change is on disk before it is shown, and refused with nothing changed', async () => {
    const { journal, offline } = await load();
    await journal.restoreFromJournalOnce();
    const alerts: string[] = [];
    vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
    const table = { id: 't1', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' as const };

    host.hold = true;
    let saved: unknown = 'waiting';
    const saving = offline.saveOfflineChange(() => offline.enqueueCreateTable(table)).then((answer) => (saved = answer));
    await Promise.resolve();
    expect(saved).toBe('waiting');
    host.hold = false;
    host.release();
    await saving;
    expect(saved).toEqual({ value: undefined });
    expect(onDisk(host, 'offline_sync_queue').value).toHaveLength(1);

    host.failWith = 'No space left on device';
    expect(await offline.saveOfflineChange(() => offline.enqueueCreateTable({ ...table, id: 't2', number: '10' }))).toBeNull();
    expect(alerts).toEqual([
      'Could not save this change on the terminal: the terminal could not save it to its disk (No space left on device). Nothing was changed.',
    ]);
    expect(offline.readQueue().map((entry) => entry.payload.id)).toEqual(['t1']);
  });
});
