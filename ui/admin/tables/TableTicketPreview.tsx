import { ChefHat, CheckCircle2, Printer } from 'lucide-react';
import type { Order, Restaurant, Table, User } from '../../core/types';
import { buildTicketView, ticketDateTime } from './ticketView';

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

function Row({ left, right }: { left: string; right: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span>{left}</span>
      <span className="text-right">{right}</span>
    </div>
  );
}

/** The order as the receipt would show it: a kitchen copy or a bill, with its buttons below. */
export function TableTicketPreview(props: TableTicketPreviewProps) {
  const { open, order, kotMode, table, restaurant, user, busy } = props;
  if (!open || !order) return null;
  const view = buildTicketView(order, kotMode, table, restaurant);
  const { date, time } = ticketDateTime(order);
  const completed = order.status === 'COMPLETED';
  const gstin = restaurant?.gst_number;

  return (
    <div className="zk-floor-overlay fixed inset-0 z-50 flex items-start justify-center overflow-y-auto bg-black/60 p-4">
      <div className="my-auto flex w-full max-w-[350px] flex-col gap-3">
        <div
          className="zk-floor-ticket w-full max-w-[350px] bg-white p-5 font-mono text-xs text-black shadow-2xl"
          data-testid="floor-ticket"
        >
          <div className="text-center">
            <div className="text-base font-bold uppercase tracking-widest">{restaurant?.name || 'ZAYKORA'}</div>
            <div>{restaurant?.address || ''}</div>
            <div>Tel: {restaurant?.phone ?? ''}</div>
            {gstin && <div>GSTIN: {gstin}</div>}
          </div>
          <div className="my-2 border-t border-dashed border-black" />
          <Row left={`${view.billLabel}: #${view.billNumber}`} right={`CASHIER: ${user?.name || 'Staff'}`} />
          <Row left={`DATE: ${date}`} right={`TIME: ${time}`} />
          <Row left={`TABLE: ${view.tableLabel}`} right={`STATUS: ${view.statusText}`} />
          <div className="my-2 border-t border-dashed border-black" />
          <table className="w-full">
            <thead>
              <tr className="text-left">
                <th className="font-bold">Item Description</th>
                <th className="text-center font-bold">Qty</th>
                {!kotMode && <th className="text-right font-bold">Price</th>}
                {!kotMode && <th className="text-right font-bold">Total</th>}
              </tr>
            </thead>
            <tbody>
              {view.lines.map((line) => (
                <tr key={line.key} data-testid="ticket-line">
                  <td>{line.name}</td>
                  <td className="text-center">{line.quantity}</td>
                  {!kotMode && <td className="text-right">{line.price}</td>}
                  {!kotMode && <td className="text-right">{line.total}</td>}
                </tr>
              ))}
            </tbody>
          </table>
          {view.totals && (
            <>
              <div className="my-2 border-t border-dashed border-black" />
              <Row left="Subtotal" right={view.totals.subtotal} />
              {view.totals.discount && <Row left={view.totals.discount.label} right={view.totals.discount.amount} />}
              <Row left={`CGST (${view.totals.gstHalfLabel}%)`} right={view.totals.gstHalfAmount} />
              <Row left={`SGST (${view.totals.gstHalfLabel}%)`} right={view.totals.gstHalfAmount} />
              <div className="my-1 border-t border-black" />
              <div className="text-sm font-bold">
                <Row left="NET AMOUNT" right={view.totals.net} />
              </div>
            </>
          )}
          <div className="zk-print-only mt-3 text-center">
            <div className="my-2 border-t border-dashed border-black" />
            <div>Thank you! Visit Again</div>
            <div className="text-[10px]">Powered by Zaykora</div>
          </div>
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
      </div>
    </div>
  );
}
