import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SyncEntryType } from '../types';
import {
  applyEnqueueRule,
  type EntryMaker,
  enqueueCreateOrder,
  enqueueDeleteOrder,
  readQueue,
} from './queue';
import { readOfflineOrders, writeOfflineOrders } from './offlineOrders';
import { storedEntry } from '../testing/storedEntry';

type Row = [string, Record<string, unknown>];

const order = (id: string, items = [{ menuItemId: 'm1', quantity: 1, price: 20 }]) => ({
  id, restaurantId: 'r1', tableId: 't1', items, couponCode: null,
});
const item = (id: string, extra: Record<string, unknown> = {}) => ({
  id, name: 'Tea', price: 20, categoryId: 'k1', image: '🍵', isAvailable: true, ...extra,
});
const edit = (id: string, extra: Record<string, unknown> = {}) => ({
  id, name: 'Masala Tea', price: 25, categoryId: 'k2', image: '☕', isAvailable: false, ...extra,
});

// queue before, the action, queue after (as [type, payload] rows)
const cases: [string, Row[], [SyncEntryType, Record<string, unknown>], Row[]][] = [
  ['CREATE_ORDER appends when none is queued for the order',
    [['MARK_KOT_PRINTED', { id: 'o0' }]], ['CREATE_ORDER', order('o1')],
    [['MARK_KOT_PRINTED', { id: 'o0' }], ['CREATE_ORDER', order('o1')]]],
  ['CREATE_ORDER replaces the queued payload in place',
    [['CREATE_ORDER', order('o1')], ['CREATE_TABLE', { id: 't9' }]],
    ['CREATE_ORDER', order('o1', [{ menuItemId: 'm2', quantity: 3, price: 99 }])],
    [['CREATE_ORDER', order('o1', [{ menuItemId: 'm2', quantity: 3, price: 99 }])], ['CREATE_TABLE', { id: 't9' }]]],
  ['CREATE_ORDER without an id never replaces another id-less create',
    [['CREATE_ORDER', { restaurantId: 'r1', tableId: 't1', items: [], couponCode: null }]],
    ['CREATE_ORDER', { restaurantId: 'r1', tableId: 't2', items: [], couponCode: null }],
    [['CREATE_ORDER', { restaurantId: 'r1', tableId: 't1', items: [], couponCode: null }],
      ['CREATE_ORDER', { restaurantId: 'r1', tableId: 't2', items: [], couponCode: null }]]],
  ['DELETE_ORDER after an id-less create of the order is still sent',
    [['CREATE_ORDER', { restaurantId: 'r1', tableId: 't1', items: [], couponCode: null }]], ['DELETE_ORDER', { id: 'srv-1' }],
    [['CREATE_ORDER', { restaurantId: 'r1', tableId: 't1', items: [], couponCode: null }], ['DELETE_ORDER', { id: 'srv-1' }]]],
  ['COMPLETE_PAYMENT appends once',
    [['CREATE_ORDER', order('o1')]], ['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'UPI' }],
    [['CREATE_ORDER', order('o1')], ['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'UPI' }]]],
  ['COMPLETE_PAYMENT is not repeated for the same order',
    [['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'UPI' }]], ['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CARD' }],
    [['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'UPI' }]]],
  ['DELETE_ORDER of an order the service never saw drops every queued change of it',
    [['CREATE_ORDER', order('o1')], ['MARK_KOT_PRINTED', { id: 'o1' }], ['COMPLETE_PAYMENT', { id: 'o1' }], ['CREATE_ORDER', order('o2')]],
    ['DELETE_ORDER', { id: 'o1' }],
    [['CREATE_ORDER', order('o2')]]],
  ['DELETE_ORDER of a service order is appended',
    [['MARK_KOT_PRINTED', { id: 'o1' }]], ['DELETE_ORDER', { id: 'o1' }],
    [['MARK_KOT_PRINTED', { id: 'o1' }], ['DELETE_ORDER', { id: 'o1' }]]],
  ['MARK_KOT_PRINTED is always appended',
    [['MARK_KOT_PRINTED', { id: 'o1' }]], ['MARK_KOT_PRINTED', { id: 'o1' }],
    [['MARK_KOT_PRINTED', { id: 'o1' }], ['MARK_KOT_PRINTED', { id: 'o1' }]]],
  ['CREATE_TABLE is always appended',
    [['CREATE_TABLE', { id: 't1', number: '1' }]], ['CREATE_TABLE', { id: 't1', number: '1' }],
    [['CREATE_TABLE', { id: 't1', number: '1' }], ['CREATE_TABLE', { id: 't1', number: '1' }]]],
  ['CREATE_CATEGORY is always appended', [], ['CREATE_CATEGORY', { id: 'k1', name: 'Soups' }], [['CREATE_CATEGORY', { id: 'k1', name: 'Soups' }]]],
  ['CREATE_MENU_ITEM is always appended', [], ['CREATE_MENU_ITEM', item('m1')], [['CREATE_MENU_ITEM', item('m1')]]],
  ['CREATE_COUPON is always appended', [], ['CREATE_COUPON', { id: 'c1', code: 'A' }], [['CREATE_COUPON', { id: 'c1', code: 'A' }]]],
  ['DELETE_TABLE cancels the first queued create of the table',
    [['CREATE_TABLE', { id: 't1' }], ['CREATE_TABLE', { id: 't1' }]], ['DELETE_TABLE', { id: 't1' }],
    [['CREATE_TABLE', { id: 't1' }]]],
  ['DELETE_TABLE of a service table is appended',
    [['CREATE_TABLE', { id: 't2' }]], ['DELETE_TABLE', { id: 't1' }],
    [['CREATE_TABLE', { id: 't2' }], ['DELETE_TABLE', { id: 't1' }]]],
  ['DELETE_CATEGORY cancels its create and leaves its items\' creates',
    [['CREATE_CATEGORY', { id: 'k1' }], ['CREATE_MENU_ITEM', item('m1')]], ['DELETE_CATEGORY', { id: 'k1' }],
    [['CREATE_MENU_ITEM', item('m1')]]],
  ['DELETE_CATEGORY of a service category is appended', [], ['DELETE_CATEGORY', { id: 'k1' }], [['DELETE_CATEGORY', { id: 'k1' }]]],
  ['DELETE_COUPON cancels its create', [['CREATE_COUPON', { id: 'c1' }]], ['DELETE_COUPON', { id: 'c1' }], []],
  ['DELETE_COUPON of a service coupon is appended', [], ['DELETE_COUPON', { id: 'c1' }], [['DELETE_COUPON', { id: 'c1' }]]],
  ['UPDATE_MENU_ITEM merges into the queued create',
    [['CREATE_MENU_ITEM', item('m1', { restaurantId: 'r1' })]], ['UPDATE_MENU_ITEM', edit('m1')],
    [['CREATE_MENU_ITEM', edit('m1', { restaurantId: 'r1' })]]],
  ['UPDATE_MENU_ITEM merges into the queued update',
    [['UPDATE_MENU_ITEM', item('m1')]], ['UPDATE_MENU_ITEM', edit('m1')],
    [['UPDATE_MENU_ITEM', edit('m1')]]],
  ['UPDATE_MENU_ITEM of a service item is appended',
    [['UPDATE_MENU_ITEM', item('m2')]], ['UPDATE_MENU_ITEM', edit('m1')],
    [['UPDATE_MENU_ITEM', item('m2')], ['UPDATE_MENU_ITEM', edit('m1')]]],
  ['DELETE_MENU_ITEM cancels the queued create',
    [['CREATE_MENU_ITEM', item('m1')], ['CREATE_MENU_ITEM', item('m2')]], ['DELETE_MENU_ITEM', { id: 'm1' }],
    [['CREATE_MENU_ITEM', item('m2')]]],
  ['DELETE_MENU_ITEM of a service item drops its updates and is appended',
    [['UPDATE_MENU_ITEM', item('m1')], ['UPDATE_MENU_ITEM', item('m2')], ['UPDATE_MENU_ITEM', edit('m1')]],
    ['DELETE_MENU_ITEM', { id: 'm1' }],
    [['UPDATE_MENU_ITEM', item('m2')], ['DELETE_MENU_ITEM', { id: 'm1' }]]],
];

describe('enqueue rules', () => {
  it.each(cases)('%s', (_, before, [type, payload], after) => {
    let n = 0;
    const make: EntryMaker = (t, p) => ({ id: `new-${++n}`, type: t, payload: p, timestamp: 'now' });
    const queue = before.map(([t, p], i) => storedEntry(`e${i}`, t, p, { timestamp: `t${i}` }));
    const action = storedEntry('action', type, payload);
    const result = applyEnqueueRule(queue, action.type, action.payload, make);
    expect(result.map((e) => [e.type, e.payload])).toEqual(after);
    // Entries that stay keep their id and timestamp; only appended ones are new.
    for (const entry of result) {
      const old = queue.find((q) => q.id === entry.id);
      if (old) expect(entry.timestamp).toBe(old.timestamp);
      else expect(entry.id).toMatch(/^new-/);
    }
  });
});

// A create marked sent may already be on the service (its answer lost, or its request on the way): a
// later delete or edit must reach the service as its own entry instead of folding into it.
describe('changes of a record whose create was sent', () => {
  it.each<[string, Row, [SyncEntryType, Record<string, unknown>], Row[]]>([
    ['DELETE_TABLE', ['CREATE_TABLE', { id: 't1' }], ['DELETE_TABLE', { id: 't1' }],
      [['CREATE_TABLE', { id: 't1' }], ['DELETE_TABLE', { id: 't1' }]]],
    ['DELETE_CATEGORY', ['CREATE_CATEGORY', { id: 'k1' }], ['DELETE_CATEGORY', { id: 'k1' }],
      [['CREATE_CATEGORY', { id: 'k1' }], ['DELETE_CATEGORY', { id: 'k1' }]]],
    ['DELETE_COUPON', ['CREATE_COUPON', { id: 'c1' }], ['DELETE_COUPON', { id: 'c1' }],
      [['CREATE_COUPON', { id: 'c1' }], ['DELETE_COUPON', { id: 'c1' }]]],
    ['DELETE_MENU_ITEM', ['CREATE_MENU_ITEM', item('m1')], ['DELETE_MENU_ITEM', { id: 'm1' }],
      [['CREATE_MENU_ITEM', item('m1')], ['DELETE_MENU_ITEM', { id: 'm1' }]]],
    ['UPDATE_MENU_ITEM', ['CREATE_MENU_ITEM', item('m1')], ['UPDATE_MENU_ITEM', edit('m1')],
      [['CREATE_MENU_ITEM', item('m1')], ['UPDATE_MENU_ITEM', edit('m1')]]],
    // A new order's create already sent: its delete must still reach the service, and a later change of it
    // must not fold into what the service may hold.
    ['DELETE_ORDER', ['CREATE_ORDER', order('o1')], ['DELETE_ORDER', { id: 'o1' }],
      [['CREATE_ORDER', order('o1')], ['DELETE_ORDER', { id: 'o1' }]]],
    ['CREATE_ORDER (a later change)', ['CREATE_ORDER', order('o1')], ['CREATE_ORDER', order('o1', [{ menuItemId: 'm2', quantity: 2, price: 20 }])],
      [['CREATE_ORDER', order('o1')], ['CREATE_ORDER', order('o1', [{ menuItemId: 'm2', quantity: 2, price: 20 }])]]],
  ])('%s is queued behind it', (_, [createType, createPayload], [type, payload], after) => {
    const make: EntryMaker = (t, p) => ({ id: 'new', type: t, payload: p, timestamp: 'now' });
    const queue = [storedEntry('e0', createType, createPayload, { timestamp: 't0', sent: true })];
    const action = storedEntry('action', type, payload);
    const result = applyEnqueueRule(queue, action.type, action.payload, make);
    expect(result.map((e) => [e.type, e.payload])).toEqual(after);
    expect(result[0]).toEqual(queue[0]);
  });

  it('a later edit of an item whose create was sent merges into its queued update, not the create', () => {
    const make: EntryMaker = (t, p) => ({ id: 'new', type: t, payload: p, timestamp: 'now' });
    const queue = [
      storedEntry('e0', 'CREATE_MENU_ITEM', item('m1'), { timestamp: 't0', sent: true }),
      storedEntry('e1', 'UPDATE_MENU_ITEM', item('m1', { price: 30 }), { timestamp: 't1' }),
    ];
    const result = applyEnqueueRule(queue, 'UPDATE_MENU_ITEM', edit('m1'), make);
    expect(result.map((e) => [e.id, e.payload])).toEqual([['e0', item('m1')], ['e1', edit('m1')]]);
  });
});

describe('folding an order change into its unsent queued create', () => {
  const line = (menuItemId: string, quantity: number) => ({ menuItemId, quantity, price: 20 });
  // queued payload lines, the later change's base and lines, the folded lines
  it.each([
    ['made on the queued version: replaces it, removals included', [line('m1', 2), line('m2', 1)], [line('m1', 2), line('m2', 1)], [line('m1', 3)], [line('m1', 3)]],
    ['made on an older version: adds only its own difference', [line('m1', 1), line('m2', 1)], [line('m1', 1)], [line('m1', 1), line('m3', 2)], [line('m1', 1), line('m2', 1), line('m3', 2)]],
  ])('%s', (_, queuedLines, baseLines, laterLines, folded) => {
    const queue = [storedEntry('e1', 'CREATE_ORDER', order('o1', queuedLines), { timestamp: 't', base: { revision: 1, items: [line('m1', 1)] } })];
    const make: EntryMaker = (t, p) => ({ id: 'new', type: t, payload: p, timestamp: 'now', base: { revision: null, items: baseLines } });
    const [entry] = applyEnqueueRule(queue, 'CREATE_ORDER', order('o1', laterLines), make);
    expect(entry.type === 'CREATE_ORDER' && entry.payload.items).toEqual(folded);
    expect(entry.base).toEqual(queue[0].base);
  });
});

describe('stored queue', () => {
  beforeEach(() => localStorage.clear());

  it('writes the queue, then sends "offline-order-queued"', () => {
    const seen: number[] = [];
    const listener = () => seen.push(readQueue().length);
    window.addEventListener('offline-order-queued', listener);
    enqueueCreateOrder(order('o1'));
    window.removeEventListener('offline-order-queued', listener);
    expect(seen).toEqual([1]);
    const [entry] = readQueue();
    expect(entry.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Date(entry.timestamp).toISOString()).toBe(entry.timestamp);
  });

  it('an order placed, updated and paid offline gives one create with the last lines, then one payment', async () => {
    const { enqueueCompletePayment } = await import('./queue');
    enqueueCreateOrder(order('o1'));
    enqueueCreateOrder(order('o1', [{ menuItemId: 'm9', quantity: 4, price: 10 }]));
    enqueueCompletePayment({ id: 'o1', paymentMethod: 'CASH' });
    enqueueCompletePayment({ id: 'o1', paymentMethod: 'CASH' });
    expect(readQueue().map((e) => [e.type, e.payload])).toEqual([
      ['CREATE_ORDER', order('o1', [{ menuItemId: 'm9', quantity: 4, price: 10 }])],
      ['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' }],
    ]);
  });

  it('DELETE_ORDER also removes the order from the offline order store', () => {
    writeOfflineOrders([{ id: 'o1' }, { id: 'o2' }]);
    enqueueDeleteOrder({ id: 'o1' });
    expect(readOfflineOrders().map((o) => o.id)).toEqual(['o2']);
    expect(readQueue().map((e) => e.type)).toEqual(['DELETE_ORDER']);
  });

  it('an absent or unreadable queue counts as empty', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('offline_sync_queue', '{not json');
    expect(readQueue()).toEqual([]);
    error.mockRestore();
  });
});
