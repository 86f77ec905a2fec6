import { useMemo, useState } from 'react';
import { Plus, Ticket } from 'lucide-react';
import { couponApi } from '../../core/api';
import { errorMessage } from '../../core/errors';
import { isOffline } from '../../core/isOnline';
import { saveOfflineChange, writeCache } from '../../core/offline';
import { usePOSStore } from '../../core/store';
import type { Coupon } from '../../core/types';
import { Button, SearchBox, Spinner, useSingleFlight } from '../../core/ui';
import { CouponCard } from './CouponCard';
import { CouponFormDialog } from './CouponFormDialog';
import { readCouponInput, searchCoupons } from './couponInput';
import { createCouponOffline, deleteCouponOffline } from './couponsOffline';
import { useCoupons } from './useCoupons';

const CREATE_FAILED = 'Failed to create coupon. Please try again.';
const DELETE_FAILED = 'Failed to delete coupon.';
const CONFIRM_DELETE = 'Are you sure you want to delete this coupon?';

/** The restaurant's discount coupons: list, search, create and delete, online and offline. */
export function CouponsScreen() {
  const user = usePOSStore((state) => state.user);
  const restaurantId = user?.restaurantId ?? '';
  const { coupons, setCoupons, loading, loadError } = useCoupons(restaurantId, user?.id);
  const [searchText, setSearchText] = useState('');
  const [formOpen, setFormOpen] = useState(false);
  const [codeText, setCodeText] = useState('');
  const [discountText, setDiscountText] = useState('');
  const [formError, setFormError] = useState<string | null>(null);

  const shown = useMemo(() => searchCoupons(coupons, searchText), [coupons, searchText]);

  const [createOnline, creating] = useSingleFlight(async (code: string, discountPercentage: number) => {
    try {
      const { data } = await couponApi.create({ code, discountPercentage, restaurantId });
      const next = [data, ...coupons];
      setCoupons(next);
      writeCache('coupons', restaurantId, next);
      setCodeText('');
      setDiscountText('');
      setFormOpen(false);
    } catch (error) {
      console.error('Failed to create coupon:', error);
      setFormError(errorMessage(error, CREATE_FAILED));
    }
  });

  const create = async () => {
    if (creating) return;
    setFormError(null);
    const input = readCouponInput(codeText, discountText);
    if (!input.ok) {
      setFormError(input.error);
      return;
    }
    const { code, discountPercentage } = input;
    if (isOffline()) {
      const saved = await saveOfflineChange(() => createCouponOffline(coupons, code, discountPercentage, restaurantId));
      if (!saved) return;
      setCoupons(saved.value);
      setCodeText('');
      setDiscountText('');
      setFormOpen(false);
      return;
    }
    await createOnline(code, discountPercentage);
  };

  const [remove] = useSingleFlight(async (coupon: Coupon) => {
    if (!window.confirm(CONFIRM_DELETE)) return;
    try {
      if (isOffline()) {
        const saved = await saveOfflineChange(() => deleteCouponOffline(coupons, coupon.id, restaurantId));
        if (saved) setCoupons(saved.value);
        return;
      }
      await couponApi.remove(coupon.id);
      const next = coupons.filter((c) => c.id !== coupon.id);
      setCoupons(next);
      writeCache('coupons', restaurantId, next);
    } catch (error) {
      console.error('Failed to delete coupon:', error);
      window.alert(DELETE_FAILED);
    }
  });

  let body;
  if (loading) {
    body = (
      <div className="flex flex-col items-center gap-3 p-16 text-secondary">
        <Spinner className="h-10 w-10 text-primary" />
        Loading your coupons...
      </div>
    );
  } else if (loadError && coupons.length === 0) {
    body = (
      <div className="rounded-3xl border border-primary/30 bg-primary-light p-10 text-center">
        <h2 className="text-lg font-bold text-primary">Error Loading Data</h2>
        <p className="text-secondary">{loadError}</p>
      </div>
    );
  } else if (shown.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-3 rounded-3xl border border-dashed border-line bg-surface p-16 text-center">
        <Ticket className="h-10 w-10 text-secondary" />
        <h2 className="text-xl font-bold text-accent">No coupons found</h2>
        {searchText ? (
          <p className="text-secondary">No coupons matched your search criteria.</p>
        ) : (
          <>
            <p className="text-secondary">Create your first discount coupon to apply on checkouts.</p>
            <Button onClick={() => setFormOpen(true)}>Get Started</Button>
          </>
        )}
      </div>
    );
  } else {
    body = (
      <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
        {shown.map((coupon) => (
          <CouponCard key={coupon.id} coupon={coupon} onDelete={(c) => void remove(c)} />
        ))}
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-4 rounded-3xl bg-accent p-6 text-white md:flex-row md:items-center md:justify-between">
        <div className="flex items-center gap-4">
          <span className="flex h-12 w-12 items-center justify-center rounded-2xl bg-primary">
            <Ticket className="h-6 w-6" />
          </span>
          <div>
            <h1 className="text-2xl font-bold">Discount Coupons</h1>
            <p className="text-white/70">Manage active billing discounts and promotions</p>
          </div>
        </div>
        <Button icon={<Plus className="h-4 w-4" />} onClick={() => setFormOpen(true)}>
          Create New Coupon
        </Button>
      </div>

      <div className="flex flex-col gap-3 rounded-3xl border border-line bg-surface p-3 shadow-sm md:flex-row md:items-center md:justify-between">
        <SearchBox className="md:w-80" value={searchText} onChange={setSearchText} placeholder="Search coupon codes..." />
        <span className="text-sm text-secondary" data-testid="coupon-count">
          Showing {shown.length} {shown.length === 1 ? 'coupon' : 'coupons'}
        </span>
      </div>

      {body}

      <CouponFormDialog
        open={formOpen}
        codeText={codeText}
        discountText={discountText}
        formError={formError}
        creating={creating}
        onCode={setCodeText}
        onDiscount={setDiscountText}
        onClose={() => setFormOpen(false)}
        onCreate={() => void create()}
      />
    </div>
  );
}
