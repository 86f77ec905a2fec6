import { beforeEach, describe, expect, it } from 'vitest';
import { readCacheList, readOfflineOrders, readQueue, writeOfflineOrders, writeQueue } from '../../core/offline';
import type { Table } from '../../core/types';
import {
  addTableOffline,
  deleteOrderOffline,
  deleteTableOffline,
  finalizeOffline,
  markKotPrintedLocally,
} from './floorOffline';

const RID = 'r1';
const types = () => readQueue().map((entry) => [entry.type, entry.payload.id]);

describe('floor changes offline', () => {
  let queued = 0;
  const count = () => (queued += 1);
  beforeEach(() => {
    localStorage.clear();
    queued = 0;
    window.addEventListener('offline-order-queued', count);
    return () => window.removeEventListener('offline-order-queued', count);
  });

  it('a table created and deleted offline leaves nothing queued and nothing cached', () => {
    const tables = addTableOffline([], 'T-9', 6, RID, new Date('2024-06-01T10:00:00Z'));
    const created = tables[0];
    expect(created).toMatchObject({ number: 'T-9', capacity: 6, status: 'EMPTY', currentOrderId: null, createdAt: '2024-06-01T10:00:00.000Z' });
    expect(readQueue()[0].payload).toEqual({ id: created.id, number: 'T-9', capacity: 6, restaurantId: RID, status: 'EMPTY' });
    const after = deleteTableOffline(tables, created.id, RID);
    expect(after).toEqual([]);
    expect(readQueue()).toEqual([]);
    expect(readCacheList('tables', RID)).toEqual([]);
    expect(queued).toBe(2);
  });

  it('deleting a table the service knows queues DELETE_TABLE', () => {
    deleteTableOffline([{ id: 'srv', number: '1', status: 'EMPTY' }], 'srv', RID);
    expect(types()).toEqual([['DELETE_TABLE', 'srv']]);
  });

  const occupied: Table[] = [
    { id: 't1', number: '1', capacity: 4, status: 'OCCUPIED', currentOrderId: 'o1' },
    { id: 't2', number: '2', capacity: 2, status: 'EMPTY', currentOrderId: null },
  ];

  it('finalizing twice offline queues one payment, completes the stored order and frees the table', () => {
    writeOfflineOrders([{ id: 'o1', status: 'PENDING', isDraft: true, items: [] }]);
    const first = finalizeOffline(occupied, 't1', 'o1', 'UPI', RID);
    finalizeOffline(first.tables, 't1', 'o1', 'CARD', RID);
    expect(types()).toEqual([['COMPLETE_PAYMENT', 'o1']]);
    expect(readQueue()[0].payload.paymentMethod).toBe('UPI');
    expect(readOfflineOrders()[0]).toMatchObject({ status: 'COMPLETED', isFinalBill: true, isDraft: false });
    expect(first.tables[0]).toMatchObject({ status: 'EMPTY', currentOrderId: null });
    expect(readCacheList<Table>('tables', RID)[0]).toMatchObject({ status: 'EMPTY', currentOrderId: null });
  });

  it('deleting an order made offline drops its queued create and payment instead of queueing a delete', () => {
    writeOfflineOrders([{ id: 'o1', status: 'COMPLETED', items: [] }, { id: 'o2', items: [] }]);
    writeQueue([
      { id: 'e1', type: 'CREATE_ORDER', payload: { id: 'o1' }, timestamp: 'x' },
      { id: 'e2', type: 'MARK_KOT_PRINTED', payload: { id: 'o1' }, timestamp: 'x' },
      { id: 'e3', type: 'COMPLETE_PAYMENT', payload: { id: 'o1' }, timestamp: 'x' },
    ]);
    deleteOrderOffline(occupied, 't1', 'o1', RID);
    expect(types()).toEqual([['MARK_KOT_PRINTED', 'o1']]);
    expect(readOfflineOrders().map((o) => o.id)).toEqual(['o2']);
    deleteOrderOffline(occupied, 't1', 'srv-order', RID);
    expect(types()).toEqual([
      ['MARK_KOT_PRINTED', 'o1'],
      ['DELETE_ORDER', 'srv-order'],
    ]);
  });

  it('marks the stored order printed and queues the mark only offline', () => {
    writeOfflineOrders([{ id: 'o1', items: [{ id: 'l', price: 1, quantity: '3', kotPrintedQuantity: 1 }] }]);
    markKotPrintedLocally('o1', false);
    expect(readOfflineOrders()[0].items?.[0].kotPrintedQuantity).toBe(3);
    expect(readQueue()).toEqual([]);
    markKotPrintedLocally('o1', true);
    markKotPrintedLocally('o1', true);
    expect(types()).toEqual([
      ['MARK_KOT_PRINTED', 'o1'],
      ['MARK_KOT_PRINTED', 'o1'],
    ]);
  });
});
