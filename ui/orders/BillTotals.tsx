// The totals block and the UPI code drawn at the foot of a bill.
import { roundOffText, rupees } from '../core/money';
import type { Restaurant } from '../core/types';
import { upiPaymentUri } from '../core/upiPayment';
import type { BillAmounts } from './billFigures';
import { UpiQrCode } from './UpiQrCode';

function TotalRow({ label, value, strong = false }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={`flex justify-between ${strong ? 'text-sm font-bold' : ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

export interface BillTotalsProps {
  figures: BillAmounts;
  discountLabel: string;
  showRoundOff: boolean;
  testId?: string;
}

export function BillTotals({ figures: f, discountLabel, showRoundOff, testId }: BillTotalsProps) {
  return (
    <div className="mt-2 space-y-0.5 border-t border-dashed border-black pt-2" data-testid={testId}>
      <TotalRow label="Subtotal" value={rupees(f.subtotal)} />
      {f.discount > 0 && <TotalRow label={discountLabel} value={`- ${rupees(f.discount)}`} />}
      <TotalRow label={`CGST (${f.halfRate}%)`} value={rupees(f.cgst)} />
      <TotalRow label={`SGST (${f.halfRate}%)`} value={rupees(f.sgst)} />
      {showRoundOff && <TotalRow label="Round Off" value={roundOffText(f.roundOff)} />}
      <div className="my-1 border-t border-dashed border-black" />
      <TotalRow label="NET AMOUNT" value={rupees(f.net)} strong />
    </div>
  );
}

export interface UpiPayBlockProps {
  upiId: string;
  restaurant: Restaurant | null;
  net: number;
  billNumber: string;
  testId: string;
}

export function UpiPayBlock({ upiId, restaurant, net, billNumber, testId }: UpiPayBlockProps) {
  return (
    <div className="mt-3 border-t border-dashed border-black pt-2 text-center" data-testid={testId}>
      <p className="mb-1 font-bold">Scan &amp; pay with UPI</p>
      <UpiQrCode uri={upiPaymentUri({ upiId, payeeName: restaurant?.name ?? '', amount: net, billLabel: billNumber })} pixels={160} />
    </div>
  );
}
