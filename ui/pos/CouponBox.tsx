// Coupon entry under the cart lines.
import type { CouponBox as CouponState } from './useCoupon';

export function CouponBox({ coupon }: { coupon: CouponState }) {
  return (
    <div className="border-t border-line pt-3" data-testid="coupon-box">
      {coupon.appliedCode ? (
        <div className="flex items-center justify-between rounded-xl border border-green-200 bg-green-50 px-3 py-2 text-sm">
          <span className="font-bold text-success">{coupon.appliedCode}</span>
          <span className="text-success">{coupon.percent}% Off applied</span>
          <button type="button" onClick={coupon.reset} className="font-semibold text-primary hover:underline">
            Clear
          </button>
        </div>
      ) : (
        <div className="flex gap-2">
          <input
            type="text"
            value={coupon.input}
            onChange={(event) => coupon.type(event.target.value)}
            placeholder="ENTER COUPON CODE"
            className="min-w-0 flex-1 rounded-xl border border-line px-3 py-2 text-sm uppercase outline-none focus:border-primary"
          />
          <button
            type="button"
            onClick={() => void coupon.apply()}
            disabled={coupon.busy}
            className="rounded-xl bg-accent px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
          >
            Apply
          </button>
        </div>
      )}
      {coupon.error && <p className="mt-1 text-xs font-semibold text-primary">{coupon.error}</p>}
      {coupon.success && <p className="mt-1 text-xs font-semibold text-success">{coupon.success}</p>}
    </div>
  );
}
