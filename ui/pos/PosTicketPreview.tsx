// The POS screen's ticket overlay: the preview order as a kitchen copy or a bill, with its print buttons.
import { Button, Modal } from '../core/ui';
import type { Restaurant, User } from '../core/types';
import type { PreviewOrder } from './posContext';
import { PosTicket } from './PosTicket';
import { PrintArea } from '../orders/PrintArea';
import type { PreviewMode } from '../orders/ticketView';

export interface PosTicketPreviewProps {
  order: PreviewOrder;
  mode: PreviewMode;
  restaurant: Restaurant | null;
  gstRate: number;
  user: User | null;
  /** An operation is running: every button waits. */
  busy?: boolean;
  onComplete: () => void;
  onPrintKot: () => void;
  onPrintBill: () => void;
  onClose: () => void;
}

export function PosTicketPreview(props: PosTicketPreviewProps) {
  const { order, mode, busy = false } = props;
  const ticket = { order, mode, restaurant: props.restaurant, gstRate: props.gstRate, user: props.user };
  return (
    <Modal
      onClose={props.onClose}
      dismissable={!busy}
      layout="bare"
      layer="raised"
      label={mode === 'kot' ? 'KOT Preview' : 'Bill Preview'}
      testId="pos-ticket-preview"
      className="flex max-w-[350px] flex-col items-center gap-3"
    >
      <div className="w-full overflow-y-auto rounded-lg">
        <PosTicket {...ticket} />
      </div>
      <div className="flex w-full flex-col gap-2">
        {mode === 'bill' && order.isDraft && (
          <Button variant="success" disabled={busy} onClick={props.onComplete} className="w-full">
            Complete Order &amp; Finalize
          </Button>
        )}
        <div className="flex gap-2">
          <Button variant="accent" disabled={busy} onClick={props.onPrintKot} className="flex-1">
            Print KOT
          </Button>
          <Button variant="primary" disabled={busy} onClick={props.onPrintBill} className="flex-1">
            Print Bill
          </Button>
        </div>
        <Button variant="outline" disabled={busy} onClick={props.onClose} className="w-full">
          {order.isDraft || mode === 'kot' ? 'Go Back' : 'Close'}
        </Button>
      </div>
      <PrintArea>
        <PosTicket {...ticket} forPrint />
      </PrintArea>
    </Modal>
  );
}
