import { Printer } from 'lucide-react';
import { rupees } from '../../core/money';
import { paymentMethodOf } from '../../core/readers';
import type { Order } from '../../core/types';
import { analyticsNetAmount, analyticsOrderLabel, analyticsTableText, itemsBreakdown } from './orderDisplay';
import { StatusBadge } from './StatusBadge';

const COLUMNS = ['Bill No', 'Table', 'Date & Time', 'Items Breakdown', 'Payment', 'Net Amount', 'Status', 'Action'];

function createdMoment(order: Order): Date {
  const text = order.createdAt || order.created_at || order.time;
  const date = text ? new Date(text) : new Date();
  return Number.isNaN(date.getTime()) ? new Date() : date;
}

function OrderRow({ order, onPrint }: { order: Order; onPrint: (order: Order) => void }) {
  const created = createdMoment(order);
  const items = itemsBreakdown(order);
  return (
    <tr className="border-t border-line hover:bg-page" data-testid="history-row">
      <td className="px-4 py-3 font-bold text-accent">{analyticsOrderLabel(order)}</td>
      <td className="px-4 py-3">{analyticsTableText(order)}</td>
      <td className="px-4 py-3">
        <div>{created.toLocaleDateString()}</div>
        <div className="text-xs text-secondary">
          {created.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' })}
        </div>
      </td>
      <td className="max-w-xs truncate px-4 py-3" title={items.title}>
        {items.text}
      </td>
      <td className="px-4 py-3">{paymentMethodOf(order)}</td>
      <td className="px-4 py-3 font-bold">{rupees(analyticsNetAmount(order))}</td>
      <td className="px-4 py-3">
        <StatusBadge status={order.status} />
      </td>
      <td className="px-4 py-3">
        <button
          type="button"
          title="Print Customer Bill"
          onClick={() => onPrint(order)}
          className="flex items-center gap-1 rounded-lg bg-accent px-3 py-1.5 text-xs font-bold text-white hover:opacity-90"
        >
          <Printer size={14} /> Print Bill
        </button>
      </td>
    </tr>
  );
}

/** The period's orders with their items, payment and amount, each printable. */
export function OrdersHistoryTable({ orders, onPrint }: { orders: Order[]; onPrint: (order: Order) => void }) {
  if (!orders.length) {
    return (
      <div className="py-12 text-center">
        <p className="font-bold text-accent">No orders recorded in this period</p>
        <p className="text-sm text-secondary">Completed orders will appear here automatically.</p>
      </div>
    );
  }
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-left text-sm">
        <thead>
          <tr className="text-xs uppercase tracking-wide text-secondary">
            {COLUMNS.map((column) => (
              <th key={column} className="px-4 py-2 font-semibold">
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {orders.map((order, index) => (
            <OrderRow key={order.id ?? index} order={order} onPrint={onPrint} />
          ))}
        </tbody>
      </table>
    </div>
  );
}
