import { beforeEach, describe, expect, it } from 'vitest';
import type { OrderBase, SyncQueueEntry } from '../types';
import { usePOSStore } from '../store';
import { discardAttention, movedToTable, parkEntry, readAttention, refreshAttention, retryAttention, useAttention } from './attention';
import { readQueue, writeQueue } from './queue';
import { storedEntry } from '../testing/storedEntry';

const entry = (id: string, type: string, payload: Record<string, unknown>, base?: SyncQueueEntry['base']) =>
  storedEntry(id, type, payload, base ? { base } : {});
const lines = (...pairs: [string, number][]) => pairs.map(([menuItemId, quantity]) => ({ menuItemId, quantity, price: 100 }));

beforeEach(() => {
  localStorage.clear();
  refreshAttention();
});

describe('refused order changes', () => {
  it.each([
    // A new order only changes table.
    ['new order', { revision: 0, items: [] }, lines(['m0', 2]), 'o1', lines(['m0', 2])],
    // An update of an order the service closed meanwhile: only what the update added, as a new order.
    ['update of a paid order', { revision: 3, items: lines(['m0', 1]) }, lines(['m0', 2], ['m1', 1]), 'new', lines(['m0', 1], ['m1', 1])],
  ] as [string, OrderBase, ReturnType<typeof lines>, string, ReturnType<typeof lines>][])('move to another table: %s', (_, base, items, expectedId, expectedItems) => {
    const refused = entry('e1', 'CREATE_ORDER', { id: 'o1', tableId: 't5', items }, base);
    const moved = movedToTable(refused, 't7', () => 'new');
    expect(moved.payload).toMatchObject({ id: expectedId, tableId: 't7', items: expectedItems });
    expect(moved.base?.revision).toBe(0);
  });

  it("retry brings back the order's later refused changes after it, in order, as unsent changes", () => {
    parkEntry({ ...entry('e1', 'CREATE_ORDER', { id: 'o1', tableId: 't5', items: lines(['m0', 1]) }), sent: true, changeId: 'e1' }, 'Refused.', 403);
    parkEntry(entry('e2', 'CREATE_TABLE', { id: 't9' }), 'Refused.', 403);
    parkEntry(entry('e3', 'MARK_KOT_PRINTED', { id: 'o1', items: [{ menuItemId: 'm0', quantity: 1 }] }), 'Refused.', 403);
    writeQueue([entry('q1', 'DELETE_COUPON', { id: 'c1' })]);

    retryAttention('e1');

    expect(readQueue().map((e) => [e.id, e.sent ?? false, e.changeId])).toEqual([
      ['q1', false, undefined],
      ['e1', false, undefined],
      ['e3', false, undefined],
    ]);
    expect(readAttention().map((item) => item.id)).toEqual(['e2']);
  });

  it("moving a paid-meanwhile change to a table takes the order's later changes with it, counted on the new order", () => {
    const base = { revision: 3, items: lines(['m0', 1]) };
    parkEntry({ ...entry('e1', 'CREATE_ORDER', { id: 'o1', tableId: 't5', items: lines(['m0', 2], ['m1', 1]) }, base), sent: true }, 'Paid.', 409);
    parkEntry(entry('e2', 'MARK_KOT_PRINTED', { id: 'o1', items: [{ menuItemId: 'm0', quantity: 2 }, { menuItemId: 'm1', quantity: 1 }] }), 'Waits.');
    parkEntry(
      entry('e3', 'CREATE_ORDER', { id: 'o1', tableId: 't5', items: lines(['m0', 3], ['m1', 1]) }, { revision: null, items: lines(['m0', 2], ['m1', 1]) }),
      'Waits.',
    );
    parkEntry(entry('e4', 'MARK_KOT_PRINTED', { id: 'o1' }), 'Waits.');

    retryAttention('e1', (refused) => movedToTable(refused, 't7', () => 'new'));

    const [moved, mark, edit, markAll] = readQueue();
    expect(moved.payload).toMatchObject({ id: 'new', tableId: 't7', items: lines(['m0', 1], ['m1', 1]) });
    // The ticket covered two of m0, one of which belongs to the paid order.
    expect(mark.payload).toEqual({ id: 'new', items: [{ menuItemId: 'm0', quantity: 1 }, { menuItemId: 'm1', quantity: 1 }] });
    // A later edit is a change of the new order, made on the moved change.
    expect(edit.payload).toMatchObject({ id: 'new', tableId: 't7', items: lines(['m0', 2], ['m1', 1]) });
    expect(edit.base).toEqual({ revision: null, items: lines(['m0', 1], ['m1', 1]).map(({ menuItemId, quantity }) => ({ menuItemId, quantity })) });
    expect(markAll.payload).toEqual({ id: 'new' });
    expect(readAttention()).toEqual([]);
  });
});

describe('"Needs attention" belongs to the restaurant that made it', () => {
  const owned = (id: string, restaurantId: string) =>
    storedEntry(id, 'CREATE_ORDER', { id: `o-${id}`, restaurantId, tableId: 't1', items: [] }, { owner: { restaurantId, userId: 'u' } });
  const signIn = (restaurantId: string) => usePOSStore.setState({ user: { id: 'u', role: 'ADMIN', restaurantId } });

  it("another restaurant's user neither sees, retries nor discards it; its own restaurant's user does", () => {
    signIn('r1');
    parkEntry(owned('mine', 'r1'), 'Refused.', 409);
    parkEntry(owned('theirs', 'r2'), 'Refused.', 409);
    expect(useAttention.getState().items.map((item) => item.id)).toEqual(['mine']);
    discardAttention('theirs');
    retryAttention('theirs');
    expect(readAttention().map((item) => item.id)).toEqual(['mine', 'theirs']);
    expect(readQueue()).toEqual([]);
    signIn('r2');
    refreshAttention();
    expect(useAttention.getState().items.map((item) => item.id)).toEqual(['theirs']);
    discardAttention('theirs');
    expect(readAttention().map((item) => item.id)).toEqual(['mine']);
  });
});
