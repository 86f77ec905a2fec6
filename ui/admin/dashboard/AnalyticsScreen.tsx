import { useMemo, useState } from 'react';
import { FileText, IndianRupee, RefreshCw, ShoppingBag, Users, Wallet } from 'lucide-react';
import { usePOSStore } from '../../core/store';
import { initialCustomRange, type CustomRange } from '../../core/dateRules';
import type { Order, Timeframe } from '../../core/types';
import { PageSpinner } from '../../core/ui';
import { ReceiptPreview } from '../../orders/ReceiptPreview';
import { CategoryChart } from './CategoryChart';
import { DayEndDialog } from './DayEndDialog';
import { OrdersCsvExport } from './OrdersCsvExport';
import { OrdersHistoryTable } from './OrdersHistoryTable';
import { SalesChart } from './SalesChart';
import { StatCard } from './StatCard';
import { INITIAL_TIMEFRAME, TIMEFRAME_OPTIONS } from './timeframes';
import { useDetailedAnalytics, type ShownAnalytics } from './useDetailedAnalytics';
import { growth } from '../../core/growth';
import { rupees } from '../../core/money';

const number = (value: unknown) => Number(value) || 0;

function Cards({ analytics, isStaff }: { analytics: ShownAnalytics; isStaff: boolean }) {
  const overview = analytics.overview ?? ({} as ShownAnalytics['overview']);
  const previous = analytics.previousPeriod;
  // The tables occupied now; the overview carries that count as `activeTables`.
  const activeTables = overview.activeTables ?? analytics.activeTables;
  return (
    <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-4">
      <StatCard
        testId="card-revenue"
        label={isStaff ? "Today's Revenue" : 'Total Revenue'}
        value={rupees(number(overview.totalRevenue))}
        icon={<IndianRupee size={20} />}
        badge={growth(overview.totalRevenue, previous?.totalRevenue) ?? undefined}
        badgeTitle={previous && `Against ${previous.startDate} to ${previous.endDate}`}
      />
      <StatCard
        testId="card-orders"
        label={isStaff ? "Today's Orders" : 'Total Orders'}
        value={number(overview.totalOrders)}
        icon={<ShoppingBag size={20} />}
        badge={growth(overview.totalOrders, previous?.totalOrders) ?? undefined}
        badgeTitle={previous && `Against ${previous.startDate} to ${previous.endDate}`}
      />
      <StatCard testId="card-third" label="Active Tables" value={number(activeTables)} icon={<Users size={20} />} />
      <StatCard
        testId="card-average"
        label="Avg. Order Value"
        value={rupees(number(overview.avgOrderValue))}
        icon={<Wallet size={20} />}
      />
    </div>
  );
}

function Panel({ title, subtitle, children }: { title: string; subtitle: string; children: React.ReactNode }) {
  return (
    <section className="rounded-3xl border border-line bg-white p-5 shadow-sm">
      <h2 className="text-lg font-bold text-accent">{title}</h2>
      <p className="mb-4 text-sm text-secondary">{subtitle}</p>
      {children}
    </section>
  );
}

/** A restaurant's sales for a chosen period (staff: today), with charts, order history and CSV export. */
export function AnalyticsScreen() {
  const user = usePOSStore((state) => state.user);
  const isStaff = user?.role === 'STAFF';
  const [timeframe, setTimeframe] = useState<Timeframe>(INITIAL_TIMEFRAME);
  const [custom, setCustom] = useState<CustomRange>(() => initialCustomRange(new Date()));
  const effectiveTimeframe: Timeframe = isStaff ? 'today' : timeframe;
  const { analytics, loading, restaurant, refresh, loadMore } = useDetailedAnalytics({
    userId: user?.id,
    restaurantId: user?.restaurantId,
    timeframe: effectiveTimeframe,
    custom,
  });
  const [previewOrder, setPreviewOrder] = useState<Order | null>(null);
  const [dayEndOpen, setDayEndOpen] = useState(false);
  const todayText = useMemo(
    () => new Date().toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric', year: 'numeric' }),
    [],
  );

  const orders = Array.isArray(analytics?.recentOrders) ? analytics.recentOrders : [];

  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          {isStaff ? (
            <>
              <h1 className="flex items-center gap-3 text-3xl font-bold text-accent">
                Staff Daily Analytics &amp; Orders
                <span className="rounded-full bg-green-100 px-3 py-1 text-xs font-bold text-success">Live Today</span>
              </h1>
              <p className="text-secondary">
                View today's live shift performance, order history, export daily analytical reports, and print customer
                bills.
              </p>
            </>
          ) : (
            <>
              <h1 className="text-3xl font-bold text-accent">Analytics &amp; Insights</h1>
              <p className="text-secondary">
                Deep dive into your restaurant's financial and ordering performance metrics.
              </p>
            </>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <button
            type="button"
            title="Refresh Data"
            onClick={() => refresh()}
            className="flex items-center gap-2 rounded-xl border border-line bg-white px-4 py-2 text-sm font-bold text-accent hover:bg-page"
          >
            <RefreshCw size={16} /> Refresh
          </button>
          <button
            type="button"
            onClick={() => setDayEndOpen(true)}
            className="flex items-center gap-2 rounded-xl border border-line bg-white px-4 py-2 text-sm font-bold text-accent hover:bg-page"
          >
            <FileText size={16} /> Day-End Report
          </button>
          <OrdersCsvExport
            restaurantId={user?.restaurantId ?? ''}
            timeframe={effectiveTimeframe}
            custom={custom}
            isStaff={isStaff}
          />
          {isStaff ? (
            <span className="rounded-xl bg-white px-4 py-2 text-sm font-bold text-accent" data-testid="staff-date">
              {todayText}
            </span>
          ) : (
            <>
              <select
                aria-label="Timeframe"
                value={timeframe}
                onChange={(event) => setTimeframe(event.target.value as Timeframe)}
                className="rounded-xl border border-line bg-white px-3 py-2 text-sm font-semibold"
              >
                {TIMEFRAME_OPTIONS.map((option) => (
                  <option key={option.key} value={option.key}>
                    {option.text}
                  </option>
                ))}
              </select>
              {timeframe === 'custom' && (
                <span className="flex items-center gap-2 text-sm">
                  <input
                    type="date"
                    aria-label="Start date"
                    value={custom.startDate}
                    onChange={(event) => setCustom((range) => ({ ...range, startDate: event.target.value }))}
                    className="rounded-xl border border-line px-3 py-2"
                  />
                  to
                  <input
                    type="date"
                    aria-label="End date"
                    value={custom.endDate}
                    onChange={(event) => setCustom((range) => ({ ...range, endDate: event.target.value }))}
                    className="rounded-xl border border-line px-3 py-2"
                  />
                </span>
              )}
            </>
          )}
        </div>
      </div>

      {loading || !analytics ? (
        <PageSpinner />
      ) : (
        <>
          <Cards analytics={analytics} isStaff={isStaff} />
          <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
            <div className="lg:col-span-2">
              <Panel
                title="Sales Performance"
                subtitle={isStaff ? 'Hourly sales progression today' : 'Revenue distribution over time'}
              >
                <SalesChart data={Array.isArray(analytics.salesData) ? analytics.salesData : []} />
              </Panel>
            </div>
            <Panel title="Sales by Category" subtitle="Revenue share per item category">
              <CategoryChart data={Array.isArray(analytics.categoryData) ? analytics.categoryData : []} />
            </Panel>
          </div>
          <section className="rounded-3xl border border-line bg-white shadow-sm">
            <div className="flex flex-wrap items-center justify-between gap-2 border-b border-line px-5 py-4">
              <div>
                <h2 className="text-lg font-bold text-accent">
                  {isStaff ? "Today's Completed Orders & History" : 'Recent Orders & History'}
                </h2>
                <p className="text-sm text-secondary">
                  Select any order to preview or print the customer bill with accurate sequential numbering.
                </p>
              </div>
              <span className="rounded-full bg-primary-light px-3 py-1 text-xs font-bold text-primary" data-testid="orders-total">
                Total Orders: {orders.length}
              </span>
            </div>
            <OrdersHistoryTable orders={orders} onPrint={setPreviewOrder} />
            {analytics.nextCursor && (
              <div className="border-t border-line px-5 py-3 text-center">
                <button
                  type="button"
                  onClick={() => void loadMore()}
                  className="rounded-full border border-line px-4 py-2 text-sm font-semibold text-primary hover:bg-primary-light"
                >
                  Load more
                </button>
              </div>
            )}
          </section>
        </>
      )}

      {dayEndOpen && <DayEndDialog open onClose={() => setDayEndOpen(false)} restaurant={restaurant ?? null} />}
      {previewOrder && (
        <ReceiptPreview
          order={previewOrder}
          isOpen={true}
          onClose={() => setPreviewOrder(null)}
          restaurantData={restaurant ?? undefined}
        />
      )}
    </div>
  );
}
