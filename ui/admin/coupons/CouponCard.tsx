import { Percent, Trash2 } from 'lucide-react';
import type { Coupon } from '../../core/types';

export function CouponCard({ coupon, onDelete }: { coupon: Coupon; onDelete: (coupon: Coupon) => void }) {
  const created = coupon.createdAt ? new Date(coupon.createdAt) : null;
  return (
    <div className="flex flex-col gap-4 rounded-3xl border border-line bg-surface p-5 shadow-sm" data-testid="coupon-card">
      <div className="flex items-start justify-between">
        <span className="inline-flex items-center gap-1 rounded-full bg-primary-light px-3 py-1 text-sm font-bold text-primary">
          <Percent className="h-4 w-4" />
          {coupon.discountPercentage}% OFF
        </span>
        <button
          type="button"
          title="Delete Coupon"
          aria-label={`Delete Coupon ${coupon.code}`}
          onClick={() => onDelete(coupon)}
          className="rounded-xl p-2 text-secondary hover:bg-primary-light hover:text-primary"
        >
          <Trash2 className="h-4 w-4" />
        </button>
      </div>
      <div className="font-mono text-2xl font-bold tracking-wider text-accent" data-testid="coupon-code">
        {coupon.code}
      </div>
      <div className="border-t border-dashed border-line" />
      <div className="flex justify-between text-xs text-secondary">
        <span>Status: Active</span>
        <span>Created: {created && !Number.isNaN(created.getTime()) ? created.toLocaleDateString() : ''}</span>
      </div>
    </div>
  );
}
