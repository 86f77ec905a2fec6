// The POS ticket drawn the way the receipt printer lays it out: header, info, lines and, for bills, totals.
import { readRoundingMode, rupees, groupedAmount } from '../core/money';
import { RESTAURANT_SERVICE_SAC } from '../core/readers';
import type { Restaurant, User } from '../core/types';
import { billOffersUpi, readUpiId } from '../core/upiPayment';
import { BillTotals, UpiPayBlock } from '../orders/BillTotals';
import type { PreviewOrder } from './posContext';
import { POS_TICKET, ticketView, type PreviewMode } from '../orders/ticketView';

export interface PosTicketProps {
  order: PreviewOrder;
  mode: PreviewMode;
  restaurant: Restaurant | null;
  gstRate: number;
  user: User | null;
  /** The copy made for the print page carries the printed footer instead of the on-screen one. */
  forPrint?: boolean;
}

function InfoRow({ left, right }: { left: string; right: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span>{left}</span>
      <span className="text-right">{right}</span>
    </div>
  );
}

export function PosTicket({ order, mode, restaurant, gstRate, user, forPrint = false }: PosTicketProps) {
  const rounding = readRoundingMode(restaurant?.roundingMode);
  const f = ticketView(order, mode, POS_TICKET, gstRate, null, rounding);
  const { date, time } = f;
  const isBill = mode === 'bill';
  const showRoundOff = rounding === 'RUPEE' || f.roundOff !== 0;
  const upiId = readUpiId(restaurant);
  const offersUpi = isBill && billOffersUpi(upiId, order.status, f.net);
  return (
    <div className="zk-ticket w-full max-w-[350px] bg-white p-5 font-mono text-[11px] leading-snug text-black shadow-xl" data-testid="pos-ticket">
      <div className="text-center">
        <p className="text-base font-bold uppercase tracking-[0.3em]">{(restaurant?.name || 'ZAYKORA').toUpperCase()}</p>
        <p>{restaurant?.address || '123 Foodie Street, Bangalore, Karnataka'}</p>
        <p>Tel: {restaurant?.phone || '+91 9876543210'}</p>
        {restaurant?.gst_number ? <p>GSTIN: {restaurant.gst_number}</p> : null}
        {isBill && restaurant?.gst_number ? <p>SAC: {RESTAURANT_SERVICE_SAC}</p> : null}
      </div>
      <div className="my-2 border-t border-dashed border-black" />
      <div data-testid="ticket-info">
        <InfoRow left={`BILL NO: #${f.billNumber}`} right={`CASHIER: ${user?.name || 'Staff'}`} />
        <InfoRow left={`DATE: ${date}`} right={`TIME: ${time}`} />
        <InfoRow left={`TABLE: ${f.tableLabel}`} right={`STATUS: ${f.statusText}`} />
      </div>
      <div className="my-2 border-t border-dashed border-black" />
      <table className="w-full" data-testid="ticket-lines">
        <thead>
          <tr className="border-b border-dashed border-black text-left">
            <th className="py-1 font-bold">Item Description</th>
            <th className="py-1 text-center font-bold">Qty</th>
            {isBill && <th className="py-1 text-right font-bold">Price</th>}
            {isBill && <th className="py-1 text-right font-bold">Total</th>}
          </tr>
        </thead>
        <tbody>
          {f.rows.map((row) => (
            <tr key={row.key}>
              <td className="py-0.5 pr-1">{row.name}</td>
              <td className="py-0.5 text-center">{row.quantity}</td>
              {isBill && <td className="py-0.5 text-right">{groupedAmount(row.price)}</td>}
              {isBill && <td className="py-0.5 text-right">{rupees(row.amount)}</td>}
            </tr>
          ))}
        </tbody>
      </table>
      {isBill && (
        <BillTotals figures={f} discountLabel={`Discount (${f.discountLabel})`} showRoundOff={showRoundOff} testId="ticket-totals" />
      )}
      {offersUpi && <UpiPayBlock upiId={upiId} restaurant={restaurant} net={f.net} billNumber={f.billNumber} testId="ticket-upi" />}
      <div className="mt-3 border-t border-dashed border-black pt-2 text-center">
        <p>Thanks for visiting again!</p>
        {forPrint && (
          <>
            <p>
              Bill Printed: {date} {time}
            </p>
            <p>Powered by Zaykora</p>
          </>
        )}
      </div>
    </div>
  );
}
