// The day-end report laid out as an 80 mm ticket, for the web view's own printing.
import type { DayEndReport, Restaurant } from '../../core/types';
import { billRangeText, dayEndAmountRows } from './dayEndReport';
import { rupees } from '../../core/money';

function Line({ left, right, strong = false }: { left: string; right: string; strong?: boolean }) {
  return (
    <div className={`flex justify-between gap-2 ${strong ? 'font-bold' : ''}`}>
      <span>{left}</span>
      <span className="text-right">{right}</span>
    </div>
  );
}

const Rule = () => <div className="my-2 border-t border-dashed border-black" />;

export function DayEndTicket({ report, restaurant }: { report: DayEndReport; restaurant: Restaurant | null }) {
  const gstin = restaurant?.gstNumber || restaurant?.gst_number;
  return (
    <div className="zk-ticket bg-white p-5 font-mono text-[11px] leading-snug text-black" data-testid="day-end-ticket">
      <div className="text-center">
        <p className="text-base font-bold tracking-widest">{(restaurant?.name || 'ZAYKORA').toUpperCase()}</p>
        {restaurant?.address && <p>{restaurant.address}</p>}
        {restaurant?.phone && <p>Tel: {restaurant.phone}</p>}
        {gstin && <p>GSTIN: {gstin}</p>}
        <p className="mt-1 font-bold">DAY-END REPORT</p>
        <p>{report.date}</p>
      </div>
      <Rule />
      <Line left="Bills" right={billRangeText(report)} />
      <Line left="Completed Orders" right={String(report.completedOrders)} />
      <Line left="Open Orders" right={String(report.openOrders)} />
      <Rule />
      {dayEndAmountRows(report).map((row) => (
        <Line key={row.label} left={row.label} right={rupees(row.amount)} strong={row.total} />
      ))}
      {report.byPaymentMethod.length > 0 && (
        <>
          <Rule />
          <p className="font-bold">PAYMENTS</p>
          {report.byPaymentMethod.map((row) => (
            <Line key={row.method} left={`${row.method} (${row.count})`} right={rupees(row.amount)} />
          ))}
        </>
      )}
      {report.byCategory.length > 0 && (
        <>
          <Rule />
          <p className="font-bold">CATEGORIES</p>
          {report.byCategory.map((row) => (
            <Line key={row.category} left={`${row.category} x${row.quantity}`} right={rupees(row.amount)} />
          ))}
        </>
      )}
      <Rule />
      <p className="text-center">Generated {new Date(report.generatedAt).toLocaleString()}</p>
    </div>
  );
}
