// Offline changes made from the coupons screen: cache first, then the queue (which announces the change).
import { newId } from '../../core/ids';
import { enqueueCreateCoupon, enqueueDeleteCoupon, writeCache } from '../../core/offline';
import type { Coupon } from '../../core/types';

export function createCouponOffline(
  coupons: Coupon[],
  code: string,
  discountPercentage: number,
  restaurantId: string,
  now: Date = new Date(),
): Coupon[] {
  const id = newId();
  const stamp = now.toISOString();
  const coupon: Coupon = { id, code, discountPercentage, restaurantId, isActive: true, createdAt: stamp, updatedAt: stamp };
  const next = [coupon, ...coupons];
  writeCache('coupons', restaurantId, next);
  enqueueCreateCoupon({ id, code, discountPercentage, restaurantId });
  return next;
}

/** Removes the coupon; one created offline only loses its queued create. */
export function deleteCouponOffline(coupons: Coupon[], couponId: string, restaurantId: string): Coupon[] {
  const next = coupons.filter((coupon) => coupon.id !== couponId);
  writeCache('coupons', restaurantId, next);
  enqueueDeleteCoupon({ id: couponId });
  return next;
}
