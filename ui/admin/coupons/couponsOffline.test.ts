import { beforeEach, describe, expect, it } from 'vitest';
import { readCacheList, readQueue } from '../../core/offline';
import { createCouponOffline, deleteCouponOffline } from './couponsOffline';

describe('coupons offline', () => {
  beforeEach(() => localStorage.clear());

  it('a coupon created and deleted offline leaves nothing queued', () => {
    const listed = createCouponOffline([{ id: 'old', code: 'OLD', discountPercentage: 5 }], 'NEW10', 10, 'r1', new Date(0));
    expect(listed[0]).toMatchObject({ code: 'NEW10', discountPercentage: 10, isActive: true, restaurantId: 'r1' });
    expect(readQueue().map((e) => [e.type, e.payload])).toEqual([
      ['CREATE_COUPON', { id: listed[0].id, code: 'NEW10', discountPercentage: 10, restaurantId: 'r1' }],
    ]);
    const after = deleteCouponOffline(listed, listed[0].id, 'r1');
    expect(after.map((c) => c.code)).toEqual(['OLD']);
    expect(readQueue()).toEqual([]);
    expect(readCacheList('coupons', 'r1')).toEqual(after);
  });

  it('deleting a coupon the service knows queues DELETE_COUPON', () => {
    deleteCouponOffline([{ id: 'srv', code: 'A', discountPercentage: 5 }], 'srv', 'r1');
    expect(readQueue().map((e) => [e.type, e.payload])).toEqual([['DELETE_COUPON', { id: 'srv' }]]);
  });
});
