import { beforeEach, describe, expect, it } from 'vitest';
import { readCacheList, readQueue } from '../../core/offline';
import { addTableOffline, deleteTableOffline } from './floorOffline';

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
});
