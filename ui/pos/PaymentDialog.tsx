// Choice of how the order was settled.
import { Button } from '../core/ui';
import type { PaymentMethod } from '../core/types';

const METHODS: [PaymentMethod, string][] = [
  ['CASH', '💵 Cash Payment'],
  ['UPI', '📱 UPI / QR Code'],
  ['CARD', '💳 Card Payment'],
];

export function PaymentDialog({ onPay, onCancel }: { onPay: (method: PaymentMethod) => void; onCancel: () => void }) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4" data-testid="payment-dialog">
      <div role="dialog" aria-label="Select Payment Method" className="w-full max-w-sm rounded-3xl bg-surface p-6 shadow-2xl">
        <h2 className="text-xl font-bold text-accent">Select Payment Method</h2>
        <p className="mb-5 text-sm text-secondary">Choose how this order was settled</p>
        <div className="flex flex-col gap-2">
          {METHODS.map(([method, label]) => (
            <Button key={method} variant="outline" onClick={() => onPay(method)} className="justify-start py-3 text-base">
              {label}
            </Button>
          ))}
          <Button variant="ghost" onClick={onCancel}>
            Cancel / Go Back
          </Button>
        </div>
      </div>
    </div>
  );
}
