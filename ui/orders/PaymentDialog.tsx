// Choice of how the order was settled; with a UPI ID set, choosing UPI first shows the payment QR code.
import { useState } from 'react';
import { rupees } from '../core/money';
import { Button, Modal } from '../core/ui';
import type { PaymentMethod } from '../core/types';
import { upiPaymentUri, type UpiPayment } from '../core/upiPayment';
import { UpiQrCode } from './UpiQrCode';

const METHODS: [PaymentMethod, string][] = [
  ['CASH', '💵 Cash Payment'],
  ['UPI', '📱 UPI / QR Code'],
  ['CARD', '💳 Card Payment'],
];

export interface PaymentDialogProps {
  onPay: (method: PaymentMethod) => void;
  onCancel: () => void;
  /** The payment a UPI QR code asks for; absent when the restaurant has no UPI ID. */
  upi?: UpiPayment | null;
}

function UpiPanel({ upi, onPaid, onBack }: { upi: UpiPayment; onPaid: () => void; onBack: () => void }) {
  return (
    <div className="flex flex-col items-center gap-3 text-center" data-testid="upi-panel">
      <p className="text-sm font-bold text-accent">Scan &amp; pay with UPI</p>
      <UpiQrCode uri={upiPaymentUri(upi)} pixels={208} />
      <p className="text-3xl font-black text-accent" data-testid="upi-amount">
        {/* The amount the code asks for, rounded the same way. */}
        {rupees(upi.amount)}
      </p>
      <p className="text-sm text-secondary">
        Pay to <span className="font-semibold text-accent" data-testid="upi-payee">{upi.upiId}</span>
      </p>
      <div className="flex w-full flex-col gap-2">
        <Button variant="success" onClick={onPaid} className="w-full py-3 text-base">
          Payment Received
        </Button>
        <Button variant="ghost" onClick={onBack}>
          Back
        </Button>
      </div>
    </div>
  );
}

export function PaymentDialog({ onPay, onCancel, upi = null }: PaymentDialogProps) {
  const [showingQr, setShowingQr] = useState(false);
  const choose = (method: PaymentMethod) => {
    if (method === 'UPI' && upi) setShowingQr(true);
    else onPay(method);
  };
  return (
    <Modal onClose={onCancel} closeButton={false} label="Select Payment Method" width="max-w-sm" testId="payment-dialog">
      <h2 className="text-xl font-bold text-accent">{showingQr ? 'UPI Payment' : 'Select Payment Method'}</h2>
      {showingQr && upi ? (
        <>
          <p className="mb-4 text-sm text-secondary">Ask the guest to scan the code, then confirm</p>
          <UpiPanel upi={upi} onPaid={() => onPay('UPI')} onBack={() => setShowingQr(false)} />
        </>
      ) : (
        <>
          <p className="mb-5 text-sm text-secondary">Choose how this order was settled</p>
          <div className="flex flex-col gap-2">
            {METHODS.map(([method, label]) => (
              <Button key={method} variant="outline" onClick={() => choose(method)} className="justify-start py-3 text-base">
                {label}
              </Button>
            ))}
            <Button variant="ghost" onClick={onCancel}>
              Cancel / Go Back
            </Button>
          </div>
        </>
      )}
    </Modal>
  );
}
