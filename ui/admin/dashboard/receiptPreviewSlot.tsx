import type { ComponentType } from 'react';
import type { Order, Restaurant } from '../../core/types';

// Temporary: the POS receipt preview is being written alongside; until its module exists the screens
// build with a plain stand-in. Replaced by a direct import once it lands.
interface ReceiptPreviewProps {
  order: Order;
  isOpen: boolean;
  onClose: () => void;
  restaurantData?: Restaurant;
}

const found = import.meta.glob('../../pos/ReceiptPreview.tsx', { eager: true }) as Record<
  string,
  { ReceiptPreview?: ComponentType<ReceiptPreviewProps> }
>;

function StandIn({ isOpen, onClose }: ReceiptPreviewProps) {
  if (!isOpen) return null;
  return (
    <div role="dialog" className="fixed inset-0 z-50 flex items-center justify-center bg-black/40">
      <div className="rounded-2xl bg-white p-6">
        <p className="mb-4 font-bold">Receipt Preview</p>
        <button type="button" onClick={onClose} className="rounded-xl bg-[#1c1c1c] px-4 py-2 text-white">
          Close
        </button>
      </div>
    </div>
  );
}

export const ReceiptPreview: ComponentType<ReceiptPreviewProps> =
  Object.values(found)[0]?.ReceiptPreview ?? StandIn;
