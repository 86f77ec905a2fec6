import { useState } from 'react';
import { IndianRupee, LayoutGrid, Printer, ShoppingBag } from 'lucide-react';
import { rupees } from '../../core/money';
import { usePOSStore } from '../../core/store';
import type { Order } from '../../core/types';
import { PageSpinner } from '../../core/ui';
import { ReceiptPreview } from '../../orders/ReceiptPreview';
import { dashboardAmount, dashboardOrderLabel } from './orderDisplay';
import { StatCard } from './StatCard';
import { StatusBadge } from './StatusBadge';
import { useTodayAnalytics } from './useTodayAnalytics';

function orderTime(order: Order): string {
  const text = order.time || order.createdAt;
  if (!text) return '';
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleTimeString();
}

function RecentOrderRow({ order, onPrint }: { order: Order; onPrint: (order: Order) => void }) {
  const table = order.tableNumber !== undefined && order.tableNumber !== null ? order.tableNumber : 'N/A';
  return (
    <li className="flex flex-wrap items-center gap-4 px-5 py-3" data-testid="recent-order">
      <span className="w-24 font-bold text-accent" data-testid="order-label">
        {dashboardOrderLabel(order)}
      </span>
      <span className="w-24 text-sm text-secondary">Table {table}</span>
      <span className="w-28 text-sm text-secondary">{orderTime(order)}</span>
      <span className="w-28 font-bold text-accent" data-testid="order-amount">
        {rupees(dashboardAmount(order))}
      </span>
      <StatusBadge status={order.status} />
      <button
        type="button"
        title="Print Bill"
        onClick={() => onPrint(order)}
        className="ml-auto flex items-center gap-1 rounded-lg bg-accent px-3 py-1.5 text-xs font-bold text-white hover:opacity-90"
      >
        <Printer size={14} /> Print
      </button>
    </li>
  );
}

/** The administrator's start screen: today's figures and today's orders, each printable. */
export function AdminDashboardScreen() {
  const user = usePOSStore((state) => state.user);
  const { analytics, loading } = useTodayAnalytics(user?.id, user?.restaurantId);
  const [previewOrder, setPreviewOrder] = useState<Order | null>(null);

  if (loading) return <PageSpinner />;

  const orders = Array.isArray(analytics.recentOrders) ? analytics.recentOrders : [];
  return (
    <div className="space-y-6">
      <div>
        <h1 className="text-3xl font-bold text-accent">Restaurant Overview</h1>
        <p className="text-secondary">Live metrics and today's activity stream</p>
      </div>

      <div className="grid grid-cols-1 gap-4 sm:grid-cols-3">
        <StatCard
          testId="card-revenue"
          label="Today's Revenue"
          value={rupees(Number(analytics.todayRevenue) || 0)}
          icon={<IndianRupee size={20} />}
        />
        <StatCard
          testId="card-orders"
          label="Total Orders Today"
          value={analytics.todayOrders ?? 0}
          icon={<ShoppingBag size={20} />}
        />
        <StatCard
          testId="card-tables"
          label="Total Tables"
          value={analytics.totalTables ?? 0}
          icon={<LayoutGrid size={20} />}
        />
      </div>

      <section className="rounded-3xl border border-line bg-white shadow-sm">
        <div className="flex items-center justify-between border-b border-line px-5 py-4">
          <div>
            <h2 className="text-lg font-bold text-accent">Recent Orders</h2>
            <p className="text-sm text-secondary">Today's transactions with instant bill printing</p>
          </div>
          <span className="rounded-full bg-primary-light px-3 py-1 text-xs font-bold text-primary" data-testid="orders-badge">
            {orders.length} Orders
          </span>
        </div>
        {orders.length ? (
          <ul className="divide-y divide-line">
            {orders.map((order, index) => (
              <RecentOrderRow key={order.id ?? index} order={order} onPrint={setPreviewOrder} />
            ))}
          </ul>
        ) : (
          <p className="px-5 py-10 text-center text-sm text-secondary">No orders recorded today yet.</p>
        )}
      </section>

      {previewOrder && (
        <ReceiptPreview order={previewOrder} isOpen={true} onClose={() => setPreviewOrder(null)} />
      )}
    </div>
  );
}
