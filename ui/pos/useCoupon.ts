// The coupon box: what is typed, the code in force with its percent, and the one-line messages.
import { useCallback, useRef, useState } from 'react';
import { couponApi } from '../core/api';
import { isOffline } from '../core/isOnline';
import { readCacheList } from '../core/offline';
import { readMoney } from '../core/readers';
import type { Coupon, Order } from '../core/types';
import { useSingleFlight } from '../core/ui';
import { couponFromOrder, NO_COUPON, type CouponState } from './cartFromOrder';
import { COUPON } from './messages';
import { errorMessage } from '../core/errors';

export interface CouponBox extends CouponState {
  error: string | null;
  success: string | null;
  busy: boolean;
  /** Upper-cases what is typed and clears both messages. */
  type: (text: string) => void;
  apply: () => Promise<void>;
  reset: () => void;
  restore: (order: Order) => void;
}

export function useCoupon(restaurantId: string | null | undefined): CouponBox {
  const [state, setState] = useState<CouponState>(NO_COUPON);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const inputRef = useRef('');
  inputRef.current = state.input;

  const type = useCallback((text: string) => {
    setState((current) => ({ ...current, input: text.toUpperCase() }));
    setError(null);
    setSuccess(null);
  }, []);

  const reset = useCallback(() => {
    setState(NO_COUPON);
    setError(null);
    setSuccess(null);
  }, []);

  const restore = useCallback(
    (order: Order) => {
      const coupon = couponFromOrder(order);
      if (!coupon.appliedCode) {
        reset();
        return;
      }
      setState(coupon);
    },
    [reset],
  );

  const [apply, busy] = useSingleFlight(
    useCallback(async () => {
      setError(null);
      setSuccess(null);
      const code = inputRef.current.trim().toUpperCase();
      if (!code) {
        setError(COUPON.empty);
        return;
      }
      if (!restaurantId) return;
      if (isOffline()) {
        const found = readCacheList<Coupon>('coupons', restaurantId).find(
          (coupon) => String(coupon.code ?? '').toUpperCase() === code && coupon.isActive === true,
        );
        if (found) {
          setState((current) => ({ ...current, appliedCode: found.code, percent: readMoney(found.discountPercentage) }));
          setSuccess(COUPON.validatedOffline(found.code));
        } else {
          setError(COUPON.offlineInvalid);
        }
        return;
      }
      try {
        const { data } = await couponApi.validate(code, restaurantId);
        if (data) {
          setState((current) => ({ ...current, appliedCode: data.code, percent: readMoney(data.discountPercentage) }));
          setSuccess(COUPON.applied(data.code));
        }
      } catch (failure) {
        setError(errorMessage(failure, COUPON.invalid));
        setState((current) => ({ ...current, appliedCode: '', percent: 0 }));
      }
    }, [restaurantId]),
  );

  return { ...state, error, success, busy, type, apply, reset, restore };
}
