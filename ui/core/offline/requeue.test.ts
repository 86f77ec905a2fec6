import { beforeEach, describe, expect, it, vi } from 'vitest';
import { readQueue, writeQueue } from './queue';
import { requeueOfflineOrders } from './requeue';
import { writeOfflineOrders } from './offlineOrders';
import { storedEntry } from '../testing/storedEntry';

beforeEach(() => localStorage.clear());

const stored = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  restaurantId: 'r1',
  tableId: 't1',
  status: 'PENDING',
  couponCode: 'SAVE10',
  billNumber: 'OFF-1234',
  items: [
    { id: 'line-1', menuItemId: 'm1', name: 'Tea', quantity: 2, price: 20, kotPrintedQuantity: 2 },
    { id: 'm2', name: 'Samosa', quantity: 1, price: 15 },
  ],
  ...extra,
});

describe('start-up re-queue', () => {
  it('queues a create for each stored order without one, and a payment after a paid one', () => {
    writeQueue([storedEntry('q1', 'CREATE_ORDER', { id: 'o2' }, { timestamp: 't' })]);
    writeOfflineOrders([
      stored('o1', { status: 'COMPLETED' }),
      stored('o2', { status: 'COMPLETED', paymentMethod: 'UPI' }),
      stored('o3', { status: 'COMPLETED', paymentMethod: 'CARD' }),
      stored('o4'),
    ]);
    requeueOfflineOrders();
    const createOf = (id: string) => ({
      id,
      restaurantId: 'r1',
      tableId: 't1',
      items: [
        { menuItemId: 'm1', quantity: 2, price: 20 },
        { menuItemId: 'm2', quantity: 1, price: 15 },
      ],
      couponCode: 'SAVE10',
    });
    expect(readQueue().map((e) => [e.type, e.payload])).toEqual([
      ['CREATE_ORDER', { id: 'o2' }],
      ['CREATE_ORDER', createOf('o1')],
      ['COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' }],
      ['CREATE_ORDER', createOf('o3')],
      ['COMPLETE_PAYMENT', { id: 'o3', paymentMethod: 'CARD' }],
      ['CREATE_ORDER', createOf('o4')],
    ]);
  });

  it('leaves the queue alone when the store is empty or absent', () => {
    requeueOfflineOrders();
    expect(localStorage.getItem('offline_sync_queue')).toBeNull();
    writeOfflineOrders([]);
    requeueOfflineOrders();
    expect(localStorage.getItem('offline_sync_queue')).toBeNull();
  });

  it('logs "Migration error for old queue:" and keeps an unreadable queue as it was', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    writeOfflineOrders([stored('o1')]);
    localStorage.setItem('offline_sync_queue', '[{broken');
    requeueOfflineOrders();
    expect(localStorage.getItem('offline_sync_queue')).toBe('[{broken');
    expect(error).toHaveBeenCalledWith('Migration error for old queue:', expect.anything());
    error.mockRestore();
  });
});
