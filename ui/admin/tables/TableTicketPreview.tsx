import { ChefHat, CheckCircle2, Printer } from 'lucide-react';
import type { Order, Restaurant, Table, User } from '../../core/types';
import { Modal } from '../../core/ui';
import { PrintArea } from '../../orders/PrintArea';
import { FloorTicket } from './FloorTicket';

interface TableTicketPreviewProps {
  open: boolean;
  order: Order | null;
  kotMode: boolean;
  table: Table | null;
  restaurant: Restaurant | null;
  user: User | null;
  busy: boolean;
  onFinalize: () => void;
  onPrintKot: () => void;
  onPrintBill: () => void;
  onClose: () => void;
}

/** The order as the receipt would show it: a kitchen copy or a bill, with its buttons below. */
export function TableTicketPreview(props: TableTicketPreviewProps) {
  const { open, order, kotMode, table, restaurant, user, busy } = props;
  if (!open || !order) return null;
  const ticketProps = { order, kotMode, table, restaurant, user };
  const completed = order.status === 'COMPLETED';

  return (
    <Modal
      onClose={props.onClose}
      dismissable={!busy}
      layout="bare"
      label={kotMode ? 'KOT Preview' : 'Bill Preview'}
      testId="floor-ticket-preview"
      className="flex max-w-[350px] flex-col gap-3"
    >
      <div className="w-full shadow-2xl">
        <FloorTicket {...ticketProps} />
      </div>

      <div className="flex flex-col gap-2">
        {!kotMode && !completed && (
          <button
            type="button"
            disabled={busy}
            onClick={props.onFinalize}
            className="flex items-center justify-center gap-2 rounded-xl bg-success px-4 py-3 text-sm font-bold text-white hover:brightness-110 disabled:opacity-60"
          >
            <CheckCircle2 className="h-4 w-4" />
            Complete Order & Finalize
          </button>
        )}
        <div className="grid grid-cols-2 gap-2">
          <button
            type="button"
            disabled={busy}
            onClick={props.onPrintKot}
            className="flex items-center justify-center gap-2 rounded-xl bg-accent px-4 py-2.5 text-sm font-semibold text-white disabled:opacity-60"
          >
            <ChefHat className="h-4 w-4" />
            Print KOT
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={props.onPrintBill}
            className="flex items-center justify-center gap-2 rounded-xl bg-primary px-4 py-2.5 text-sm font-semibold text-white disabled:opacity-60"
          >
            <Printer className="h-4 w-4" />
            Print Bill
          </button>
        </div>
        <button
          type="button"
          onClick={props.onClose}
          className="rounded-xl bg-white px-4 py-2.5 text-sm font-semibold text-accent hover:bg-page"
        >
          {completed ? 'Close' : 'Go Back'}
        </button>
      </div>
      <PrintArea>
        <FloorTicket {...ticketProps} forPrint />
      </PrintArea>
    </Modal>
  );
}
