import { groupedAmount, rupees } from '../../core/money';
import { readGstRate, RESTAURANT_SERVICE_SAC } from '../../core/readers';
import type { Order, Restaurant, Table, User } from '../../core/types';
import { FLOOR_TICKET, ticketView } from '../../orders/ticketView';

export interface FloorTicketProps {
  order: Order;
  kotMode: boolean;
  table: Table | null;
  restaurant: Restaurant | null;
  user: User | null;
  /** The printed copy: on the 80 mm page, with its closing lines. */
  forPrint?: boolean;
}

function Row({ left, right }: { left: string; right: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span>{left}</span>
      <span className="text-right">{right}</span>
    </div>
  );
}

/** The floor screen's ticket body: header, order facts, lines and, for a bill, the totals. */
export function FloorTicket({ order, kotMode, table, restaurant, user, forPrint = false }: FloorTicketProps) {
  const view = ticketView(order, kotMode ? 'kot' : 'bill', FLOOR_TICKET, readGstRate(restaurant), table);
  const { date, time } = view;
  const gstin = restaurant?.gst_number;
  return (
    <div
      className={`${forPrint ? 'zk-ticket' : ''} w-full max-w-[350px] bg-white p-5 font-mono text-xs text-black`}
      data-testid={forPrint ? 'floor-ticket-print' : 'floor-ticket'}
    >
      <div className="text-center">
        <div className="text-base font-bold uppercase tracking-widest">{restaurant?.name || 'ZAYKORA'}</div>
        <div>{restaurant?.address || ''}</div>
        <div>Tel: {restaurant?.phone ?? ''}</div>
        {gstin && <div>GSTIN: {gstin}</div>}
        {gstin && !kotMode && <div>SAC: {RESTAURANT_SERVICE_SAC}</div>}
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
          {view.rows.map((row) => (
            <tr key={row.key} data-testid="ticket-line">
              <td>{row.name}</td>
              <td className="text-center">{row.quantity}</td>
              {!kotMode && <td className="text-right">{groupedAmount(row.price)}</td>}
              {!kotMode && <td className="text-right">{rupees(row.amount)}</td>}
            </tr>
          ))}
        </tbody>
      </table>
      {!kotMode && (
        <>
          <div className="my-2 border-t border-dashed border-black" />
          <Row left="Subtotal" right={rupees(view.subtotal)} />
          {view.discount > 0 && <Row left={`Discount (${view.discountLabel})`} right={`- ${rupees(view.discount)}`} />}
          <Row left={`CGST (${view.halfRate}%)`} right={rupees(view.cgst)} />
          <Row left={`SGST (${view.halfRate}%)`} right={rupees(view.sgst)} />
          <div className="my-1 border-t border-black" />
          <div className="text-sm font-bold">
            <Row left="NET AMOUNT" right={rupees(view.net)} />
          </div>
        </>
      )}
      {forPrint && (
        <div className="mt-3 text-center">
          <div className="my-2 border-t border-dashed border-black" />
          <div>Thank you! Visit Again</div>
          <div className="text-[10px]">Powered by Zaykora</div>
        </div>
      )}
    </div>
  );
}
