// "Current Order": the selected table's lines, the coupon, the priced totals and the order buttons.
import { Minus, Plus, Trash2 } from 'lucide-react';
import { Button } from '../core/ui';
import { rupees } from '../core/money';
import { readMoney } from '../core/readers';
import type { CartLine } from '../core/store';
import type { Table } from '../core/types';
import { CouponBox } from './CouponBox';
import { roundOffText } from '../core/money';
import type { CartFigures } from './pricing';
import type { CouponBox as CouponState } from './useCoupon';

export interface CartPanelProps {
  selectedTable: Table | null;
  cart: CartLine[];
  figures: CartFigures;
  coupon: CouponState;
  busy: boolean;
  /** The table's order is loading: nothing can be placed yet. */
  loading?: boolean;
  onClear: () => void;
  onQuantity: (id: string, delta: number) => void;
  onPlace: () => void;
  onPay: () => void;
}

export function CartPanel({ selectedTable, cart, figures, coupon, busy, loading = false, onClear, onQuantity, onPlace, onPay }: CartPanelProps) {
  const occupied = selectedTable?.status === 'OCCUPIED';
  return (
    <aside className="flex min-h-0 w-full flex-col rounded-3xl border border-line bg-surface p-4 shadow-sm lg:w-96" data-testid="cart-panel">
      <div className="flex items-start justify-between">
        <div>
          <h2 className="text-lg font-black text-accent">Current Order</h2>
          {selectedTable ? (
            <p className={`text-sm font-semibold ${occupied ? 'animate-pulse text-primary' : 'text-secondary'}`} data-testid="cart-table">
              Table #{selectedTable.number}
              {occupied ? ' (Adding to Order)' : ''}
            </p>
          ) : (
            <p className="text-sm text-secondary" data-testid="cart-table">
              Select a table
            </p>
          )}
        </div>
        <button type="button" title="Clear cart" aria-label="Clear cart" onClick={onClear} className="rounded-xl p-2 text-secondary hover:bg-primary-light hover:text-primary">
          <Trash2 className="h-5 w-5" />
        </button>
      </div>

      <div className="my-3 min-h-[6rem] flex-1 space-y-2 overflow-y-auto" data-testid="cart-lines">
        {loading && cart.length === 0 ? (
          <div className="flex h-full items-center justify-center py-8 text-sm text-secondary" data-testid="cart-loading">
            Loading this table's order…
          </div>
        ) : cart.length === 0 ? (
          <div className="flex h-full flex-col items-center justify-center py-8 text-center text-sm text-secondary">
            <p className="font-semibold">No items added yet.</p>
            <p>Click on a menu item to start.</p>
          </div>
        ) : (
          cart.map((line) => (
            <div key={line.id} className="flex items-center gap-2 rounded-xl bg-page px-3 py-2" data-testid="cart-line">
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-bold text-accent" data-testid="cart-line-name">
                  {line.name}
                </p>
                <p className="text-xs text-secondary">{rupees(readMoney(line.price))}</p>
              </div>
              <button type="button" aria-label="Decrease" onClick={() => onQuantity(line.id, -1)} className="rounded-lg border border-line bg-surface p-1 hover:border-primary">
                <Minus className="h-4 w-4" />
              </button>
              <span className="w-6 text-center text-sm font-bold" data-testid="cart-line-qty">
                {line.quantity}
              </span>
              <button type="button" aria-label="Increase" onClick={() => onQuantity(line.id, 1)} className="rounded-lg border border-line bg-surface p-1 hover:border-primary">
                <Plus className="h-4 w-4" />
              </button>
            </div>
          ))
        )}
      </div>

      {cart.length > 0 && <CouponBox coupon={coupon} />}

      <div className="mt-3 space-y-1 border-t border-line pt-3 text-sm" data-testid="cart-totals">
        <div className="flex justify-between">
          <span className="text-secondary">Subtotal</span>
          <span data-testid="total-subtotal">{rupees(figures.subtotal)}</span>
        </div>
        {coupon.percent > 0 && (
          <div className="flex justify-between text-success">
            <span>Coupon Discount ({coupon.percent}%)</span>
            <span data-testid="total-discount">- {rupees(figures.discount)}</span>
          </div>
        )}
        <div className="flex justify-between">
          <span className="text-secondary">GST ({figures.gstRate}%)</span>
          <span data-testid="total-gst">{rupees(figures.tax)}</span>
        </div>
        {figures.mode === 'RUPEE' && (
          <div className="flex justify-between">
            <span className="text-secondary">Round Off</span>
            <span data-testid="total-round-off">{roundOffText(figures.roundOff)}</span>
          </div>
        )}
        <div className="flex justify-between border-t border-line pt-2 text-lg font-black text-accent">
          <span>Total</span>
          <span data-testid="total-final">{rupees(figures.total)}</span>
        </div>
      </div>

      <div className="mt-3 flex flex-col gap-2">
        <Button variant="primary" disabled={busy || loading || cart.length === 0 || !selectedTable} onClick={onPlace} className="w-full py-3 text-base">
          {occupied ? 'Update Order' : 'Place Order'}
        </Button>
        {occupied && (
          <Button variant="success" disabled={busy} onClick={onPay} className="w-full">
            Complete &amp; Print Bill
          </Button>
        )}
      </div>
    </aside>
  );
}
