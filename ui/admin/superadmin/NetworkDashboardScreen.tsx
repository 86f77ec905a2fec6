import type { ReactNode } from 'react';
import { rupees } from '../../core/money';
import { Activity, CalendarDays, IndianRupee, ShoppingBag, Store, Trophy } from 'lucide-react';
import { Card, PageSpinner } from '../../core/ui';
import { average, byRevenue, gmvNote, monthYearBadge, outletActivity } from './networkFigures';
import { useGlobalAnalytics } from './useGlobalAnalytics';
import { VenueRevenueChart } from './VenueRevenueChart';

function NetworkCard({ label, value, note, icon, testId }: { label: string; value: ReactNode; note?: string; icon: ReactNode; testId: string }) {
  return (
    <Card className="p-6" data-testid={testId}>
      <div className="flex items-center justify-between">
        <p className="text-sm font-semibold text-secondary">{label}</p>
        <span className="rounded-xl bg-primary-light p-2.5 text-primary">{icon}</span>
      </div>
      <p className="mt-3 text-3xl font-bold text-accent" data-testid="card-value">
        {value}
      </p>
      {note && (
        <p className="mt-2 text-xs font-medium text-secondary" data-testid="card-note">
          {note}
        </p>
      )}
    </Card>
  );
}

/** The super-administrator's start screen: the network's totals, revenue per restaurant and the best five. */
export function NetworkDashboardScreen() {
  const { analytics, loading } = useGlobalAnalytics();
  if (loading) return <PageSpinner />;

  const overview = analytics?.overview;
  const ranked = byRevenue(analytics?.restaurantBreakdown);
  const outlets = outletActivity(analytics?.restaurantBreakdown);
  return (
    <div className="space-y-8">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <p className="text-xs font-bold uppercase tracking-widest text-primary">Global Command</p>
          <h1 className="text-3xl font-bold text-accent">Network Dashboard</h1>
        </div>
        <span
          className="flex items-center gap-2 rounded-2xl border border-line bg-surface px-4 py-2 text-sm font-bold text-accent shadow-sm"
          data-testid="month-badge"
        >
          <CalendarDays size={16} className="text-primary" />
          {monthYearBadge(new Date())}
        </span>
      </div>

      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-4">
        <NetworkCard
          testId="card-gmv"
          label="Total Global GMV"
          value={overview ? rupees(overview.totalRevenue) : ''}
          note={gmvNote(analytics)}
          icon={<IndianRupee size={20} />}
        />
        <NetworkCard
          testId="card-outlets"
          label="Active Outlets"
          value={analytics ? outlets.active : ''}
          note={analytics && outlets.idle > 0 ? `${outlets.idle} of ${ranked.length} without orders this month` : undefined}
          icon={<Store size={20} />}
        />
        <NetworkCard
          testId="card-transactions"
          label="Total Transactions"
          value={overview ? overview.totalOrders : ''}
          icon={<ShoppingBag size={20} />}
        />
        <NetworkCard
          testId="card-aov"
          label="Avg. Order Value"
          value={overview ? rupees(average(overview.totalRevenue, overview.totalOrders)) : ''}
          icon={<Activity size={20} />}
        />
      </div>

      <div className="grid grid-cols-1 gap-6 xl:grid-cols-3">
        <Card className="p-6 xl:col-span-2">
          <h2 className="text-xl font-bold text-accent">Venue Performance Delta</h2>
          <p className="mb-4 text-sm text-secondary">Revenue contribution by individual units</p>
          <VenueRevenueChart breakdown={ranked} />
        </Card>
        <Card className="p-6">
          <h2 className="mb-4 flex items-center gap-2 text-xl font-bold text-accent">
            <Trophy size={20} className="text-primary" /> Top Performers
          </h2>
          <ol className="space-y-3">
            {ranked.slice(0, 5).map((entry, index) => (
              <li key={entry.id} className="flex items-center gap-3 rounded-2xl bg-page p-3" data-testid="top-performer">
                <span className="flex h-8 w-8 items-center justify-center rounded-xl bg-accent text-sm font-bold text-white">
                  {index + 1}
                </span>
                <span className="flex-1 truncate font-semibold text-accent" data-testid="performer-name">
                  {entry.name}
                </span>
                <span className="font-bold text-primary" data-testid="performer-revenue">
                  {rupees(entry.totalRevenue)}
                </span>
              </li>
            ))}
          </ol>
        </Card>
      </div>
    </div>
  );
}
