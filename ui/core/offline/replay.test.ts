import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SyncQueueEntry } from '../types';
import { stubHttp, type StubHandler } from '../testing/stubHttp';
import { readOfflineOrders, writeOfflineOrders } from './offlineOrders';
import { enqueueCreateOrder, readQueue, writeQueue } from './queue';
import { readAttention } from './attention';
import { isPermanentFailure, replay } from './replay';
import { useSyncStatus } from './syncStatus';
import { storedEntry } from '../testing/storedEntry';

let stub: ReturnType<typeof stubHttp> | undefined;
let synced = 0;
const onSynced = () => synced++;

beforeEach(() => {
  localStorage.clear();
  synced = 0;
  window.addEventListener('offline-orders-synced', onSynced);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  stub?.restore();
  stub = undefined;
  window.removeEventListener('offline-orders-synced', onSynced);
  vi.restoreAllMocks();
});

const entry = (id: string, type: string, payload: Record<string, unknown>) => storedEntry(id, type, payload);
const calls = () => stub!.requests.map((r) => `${r.method} ${r.path}`);
const queuedIds = () => readQueue().map((e) => e.id);

function run(handler: StubHandler, queue: SyncQueueEntry[]) {
  writeQueue(queue);
  stub = stubHttp(handler);
  return replay();
}

const three = [
  entry('e1', 'DELETE_TABLE', { id: 't1' }),
  entry('e2', 'DELETE_COUPON', { id: 'c1' }),
  entry('e3', 'MARK_KOT_PRINTED', { id: 'o1' }),
];

describe('replay', () => {
  it('a 404 in the middle of three: all three sent, the second dropped, the event sent', async () => {
    await run((r) => (r.path === '/coupons/c1' ? { status: 404, data: { message: 'Not found' } } : { status: 200 }), three);
    expect(calls()).toEqual(['DELETE /tables/t1', 'DELETE /coupons/c1', 'POST /orders/o1/kot-printed']);
    expect(readQueue()).toEqual([]);
    expect(synced).toBe(1);
    expect(useSyncStatus.getState()).toMatchObject({ running: false, pending: 0 });
  });

  it('a 503 first: nothing more sent, everything stays, no event', async () => {
    await run(() => ({ status: 503 }), three);
    expect(calls()).toEqual(['DELETE /tables/t1']);
    expect(queuedIds()).toEqual(['e1', 'e2', 'e3']);
    expect(synced).toBe(0);
  });

  // What happens to the second of three entries: dropped (its purpose is met or it can never succeed),
  // parked under "Needs attention" (refused, kept for a person), or the pass stops and it stays queued.
  it.each([
    ['a 500 holding "DUPLICATE" in its message', { status: 500, data: { message: 'DUPLICATE key value' } }, 'parked'],
    ['a 500 whose text body names a foreign key', { status: 500, data: 'violates Foreign Key rule' }, 'parked'],
    ['a 500 with "dup_entry" under error', { status: 500, data: { error: 'ER_DUP_ENTRY' } }, 'parked'],
    ['a 500 without a marker', { status: 500, data: { message: 'boom' } }, 'stopped'],
    ['a 403', { status: 403, data: { message: 'duplicate' } }, 'parked'],
    ['a 401', { status: 401 }, 'stopped'],
    ['a 409', { status: 409 }, 'parked'],
    ['a 404 of a removal', { status: 404 }, 'dropped'],
    ['no answer at all', 'network-error' as const, 'stopped'],
  ] as const)('on the second entry, %s', async (_, reply, outcome) => {
    let n = 0;
    await run(() => (++n === 2 ? reply : { status: 200 }), [three[0], three[1], entry('e3', 'MARK_KOT_PRINTED', { id: 'o1' })]);
    expect(stub!.requests).toHaveLength(outcome === 'stopped' ? 2 : 3);
    expect(readQueue().map((e) => e.id)).toEqual(outcome === 'stopped' ? ['e2', 'e3'] : []);
    expect(readAttention().map((item) => item.id)).toEqual(outcome === 'parked' ? ['e2'] : []);
    expect(synced).toBe(1);
  });

  it('a table created offline and renamed by the service reaches the next CREATE_ORDER with its service id', async () => {
    await run(
      (r) => (r.path === '/tables' ? { status: 201, data: { id: 'srv-table' } } : { status: 201, data: { id: 'srv-order' } }),
      [
        entry('e1', 'CREATE_TABLE', { id: 'cli-table', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }),
        entry('e2', 'CREATE_ORDER', { id: 'cli-order', restaurantId: 'r1', tableId: 'cli-table', items: [], couponCode: null }),
        entry('e3', 'COMPLETE_PAYMENT', { id: 'cli-order' }),
      ],
    );
    expect(stub!.requests[1].body).toEqual({ id: 'cli-order', restaurantId: 'r1', tableId: 'srv-table', items: [], couponCode: null, changeId: 'e2' });
    expect(calls()[2]).toBe('POST /orders/srv-order/complete-payment');
    expect(stub!.requests[2].body).toEqual({ paymentMethod: 'CASH' });
  });

  it('an entry of an unknown type is taken off without a call', async () => {
    await run(() => ({ status: 200 }), [entry('e1', 'REFUND_ORDER', { id: 'o1' })]);
    expect(stub!.requests).toEqual([]);
    expect(readQueue()).toEqual([]);
    expect(synced).toBe(1);
  });

  it('entries appended while the pass waits for the service stay queued', async () => {
    const late = entry('late', 'DELETE_TABLE', { id: 't7' });
    await run(() => {
      if (!readQueue().some((e) => e.id === 'late')) writeQueue([...readQueue(), late]);
      return { status: 200 };
    }, three);
    expect(stub!.requests).toHaveLength(3);
    expect(queuedIds()).toEqual(['late']);
  });

  it('a change queued while the pass reads an order (to move a kitchen mark) after it took an entry off stays queued', async () => {
    // The pass took e1 off before it read the order: a pass that kept its own copy of the queue wrote that
    // copy back after the read, over the change the waiter queued meanwhile.
    await run(
      (r) => {
        if (r.method === 'GET' && r.path === '/orders/o1') {
          enqueueCreateOrder({ id: 'o2', restaurantId: 'r1', tableId: 't2', items: [{ menuItemId: 'm1', quantity: 1, price: 10 }], couponCode: null }, { revision: 0, items: [] });
          return { status: 200, data: { id: 'o1', revision: 2, items: [{ id: 'l1', menuItemId: 'm0', quantity: 2, kotPrintedQuantity: 0 }] } };
        }
        return { status: 200, data: { id: 'o1', revision: 3, items: [] } };
      },
      [
        entry('e1', 'DELETE_TABLE', { id: 't1' }),
        entry('e2', 'MARK_KOT_PRINTED', { id: 'o1', items: [{ menuItemId: 'm0', quantity: 2 }], printedBefore: [] }),
      ],
    );
    expect(readQueue().map((e) => [e.type, e.payload.id])).toEqual([['CREATE_ORDER', 'o2']]);
  });

  it('a replayed payment or deletion removes the order from the offline store under both ids', async () => {
    writeOfflineOrders([{ id: 'cli-order' }, { id: 'srv-order' }, { id: 'other' }, { id: 'gone' }]);
    await run(
      (r) => (r.path === '/orders' ? { status: 201, data: { id: 'srv-order' } } : { status: 200 }),
      [
        entry('e1', 'CREATE_ORDER', { id: 'cli-order', restaurantId: 'r1', tableId: 't1', items: [], couponCode: null }),
        entry('e2', 'COMPLETE_PAYMENT', { id: 'cli-order', paymentMethod: 'UPI' }),
        entry('e3', 'DELETE_ORDER', { id: 'gone' }),
      ],
    );
    expect(stub!.requests[1].body).toEqual({ paymentMethod: 'UPI' });
    expect(readOfflineOrders().map((o) => o.id)).toEqual(['other']);
  });

  it('does nothing while offline, with an empty queue, or while a pass runs', async () => {
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await run(() => ({ status: 200 }), three);
    expect(stub!.requests).toHaveLength(0);
    online.mockRestore();
    stub!.restore();

    await run(() => ({ status: 200 }), []);
    expect(stub!.requests).toHaveLength(0);
    stub!.restore();

    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const first = run(async () => {
      await gate;
      return { status: 200 };
    }, three);
    expect(useSyncStatus.getState().running).toBe(true);
    await replay();
    release();
    await first;
    expect(stub!.requests).toHaveLength(3);
    expect(useSyncStatus.getState().running).toBe(false);
  });
});

describe("a change queued behind this terminal's own kitchen-ticket mark", () => {
  // The mark answers with the order at a new revision. When nothing but that mark changed the order since
  // the change's base, the change is sent on that revision instead of meeting a conflict first.
  const served = (printed: number, quantity = 2) => ({
    id: 'o1', revision: 4, items: [{ id: 'l1', menuItemId: 'm0', quantity, kotPrintedQuantity: printed }],
  });
  it.each([
    ['only the mark changed it', 2, served(2), 4],
    ['another terminal printed more', 1, served(2), 3],
    ['the lines differ from the base', 2, served(2, 3), 3],
  ])('%s', async (_, covered, order, baseRevision) => {
    await run(
      (r) => (r.path === '/orders/o1/kot-printed' ? { status: 200, data: order } : { status: 200, data: { ...order, revision: 5 } }),
      [
        entry('e1', 'MARK_KOT_PRINTED', { id: 'o1', items: [{ menuItemId: 'm0', quantity: covered }] }),
        {
          ...entry('e2', 'CREATE_ORDER', { id: 'o1', restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm0', quantity: 3, price: 100 }], couponCode: null }),
          base: { revision: 3, items: [{ menuItemId: 'm0', quantity: 2 }] },
        },
      ],
    );
    expect(stub!.requests[1].body).toMatchObject({ baseRevision });
    expect(readQueue()).toEqual([]);
  });
});

describe('failure classification', () => {
  it.each([
    [400, '', true], [404, '', true], [422, '', true], [499, '', true],
    [401, '', false], [403, '', false], [undefined, '', false],
    [500, 'Duplicate entry', true], [500, 'constraint failed', true], [500, 'oops', false],
    [502, 'duplicate', false], [503, '', false],
  ])('status %s text %j -> permanent %s', (status, text, expected) => {
    expect(isPermanentFailure(status, text)).toBe(expected);
  });
});
