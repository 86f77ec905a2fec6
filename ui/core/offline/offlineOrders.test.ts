import { beforeEach, describe, expect, it } from 'vitest';
import type { Order } from '../types';
import { dropClosedCopies, readOfflineOrders, writeOfflineOrders } from './offlineOrders';

beforeEach(() => localStorage.clear());

describe('copies of orders closed on the service', () => {
  // id, restaurant, synced, open on the service -> kept
  it.each<[string, string, boolean, boolean, boolean]>([
    ['synced, paid elsewhere', 'r1', true, false, false],
    ['synced, still open', 'r1', true, true, true],
    ['changes waiting here (not synced)', 'r1', false, false, true],
    ["another restaurant's", 'r2', true, false, true],
  ])('%s', (_, restaurantId, synced, open, kept) => {
    writeOfflineOrders([{ id: 'o1', restaurantId, synced } as Order]);
    dropClosedCopies('r1', open ? [{ id: 'o1' }] : [{ id: 'other' }]);
    expect(readOfflineOrders().map((order) => order.id)).toEqual(kept ? ['o1'] : []);
  });
});
