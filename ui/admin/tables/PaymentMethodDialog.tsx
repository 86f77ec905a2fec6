import { Modal } from '../../core/ui';
import type { PaymentMethod } from '../../core/types';

interface PaymentMethodDialogProps {
  open: boolean;
  busy: boolean;
  onChoose: (method: PaymentMethod) => void;
  onCancel: () => void;
}

const METHODS: { method: PaymentMethod; label: string }[] = [
  { method: 'CASH', label: '💵 Cash Payment' },
  { method: 'UPI', label: '📱 UPI / QR Code' },
  { method: 'CARD', label: '💳 Card Payment' },
];

/** Asks how an order was settled; lies above the ticket. */
export function PaymentMethodDialog({ open, busy, onChoose, onCancel }: PaymentMethodDialogProps) {
  return (
    <Modal open={open} onClose={onCancel} width="max-w-sm">
      <h2 className="text-xl font-bold text-accent">Select Payment Method</h2>
      <p className="mb-5 text-sm text-secondary">Choose how this order was settled</p>
      <div className="flex flex-col gap-2">
        {METHODS.map(({ method, label }) => (
          <button
            key={method}
            type="button"
            disabled={busy}
            onClick={() => onChoose(method)}
            className="rounded-2xl border-2 border-line bg-surface px-4 py-3 text-left text-base font-semibold text-accent transition hover:border-primary hover:bg-primary-light disabled:opacity-60"
          >
            {label}
          </button>
        ))}
        <button
          type="button"
          onClick={onCancel}
          className="mt-1 rounded-xl px-4 py-2.5 text-sm font-semibold text-secondary hover:bg-page hover:text-accent"
        >
          Cancel / Go Back
        </button>
      </div>
    </Modal>
  );
}
