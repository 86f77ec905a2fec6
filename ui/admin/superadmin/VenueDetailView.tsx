import { ArrowLeft, MapPin, Terminal, Trash2, TrendingUp } from 'lucide-react';
import { rupees } from '../../core/money';
import { Button, Card } from '../../core/ui';
import type { ExplorerAnalytics, Restaurant } from '../../core/types';
import { ActivityCalendar } from './ActivityCalendar';
import { AdminConsole } from './AdminConsole';
import { GrowthChart } from './GrowthChart';
import { MonthlyLedger } from './MonthlyLedger';
import { RangeExportPanel } from './RangeExportPanel';
import type { PeriodKey, VenueDetail } from './useVenueDetail';

const PERIODS: [PeriodKey, string][] = [
  ['7days', 'Last 7 Days'],
  ['month', 'This Month'],
  ['year', 'This Year'],
];

interface VenueDetailViewProps {
  restaurant: Restaurant;
  analytics: ExplorerAnalytics;
  venue: VenueDetail;
  onBack: () => void;
  onDelete: (restaurant: Restaurant) => Promise<void>;
}

/** One restaurant in depth: calendar, exports, ledger, figures and the administrative console. */
export function VenueDetailView({ restaurant, analytics, venue, onBack, onDelete }: VenueDetailViewProps) {
  const months = Array.isArray(analytics.yearlyData) ? analytics.yearlyData : [];
  return (
    <div className="space-y-6" data-testid="venue-detail">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <button
          type="button"
          onClick={onBack}
          className="flex items-center gap-2 text-sm font-bold text-secondary hover:text-accent"
        >
          <ArrowLeft size={16} /> Back to Restaurants
        </button>
        {/* The period only changes the highlight; the figures always cover the current year. */}
        <div className="flex gap-1 rounded-2xl border border-line bg-surface p-1" data-testid="period-buttons">
          {PERIODS.map(([key, label]) => (
            <button
              key={key}
              type="button"
              aria-pressed={venue.period === key}
              onClick={() => venue.setPeriod(key)}
              className={`rounded-xl px-4 py-2 text-sm font-bold ${
                venue.period === key ? 'bg-accent text-white' : 'text-secondary hover:text-accent'
              }`}
            >
              {label}
            </button>
          ))}
        </div>
      </div>

      <Card className="flex flex-wrap items-center gap-5 p-6">
        <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-primary text-2xl font-bold text-white">
          {(restaurant.name ?? '?').charAt(0).toUpperCase()}
        </div>
        <div className="flex-1">
          <h1 className="text-2xl font-bold text-accent" data-testid="venue-name">
            {restaurant.name}
          </h1>
          <p className="flex items-center gap-1 text-sm text-secondary">
            <MapPin size={14} /> {restaurant.address}
          </p>
        </div>
        <Button variant="danger" onClick={() => onDelete(restaurant)} icon={<Trash2 size={16} />}>
          Delete Venue
        </Button>
        <Button variant="accent" icon={<Terminal size={16} />}>
          Access Terminal
        </Button>
      </Card>

      <div className="grid grid-cols-1 gap-6 xl:grid-cols-3">
        <div className="space-y-6 xl:col-span-2">
          <ActivityCalendar days={Array.isArray(analytics.calendarData) ? analytics.calendarData : []} />
          <RangeExportPanel
            range={venue.range}
            onRange={venue.setRange}
            onQuick={venue.quickRange}
            exporting={venue.exporting}
            onExport={venue.exportRange}
          />
          <MonthlyLedger months={months} onDownload={venue.exportMonth} onPurge={venue.purgeMonth} />
        </div>

        <div className="space-y-6">
          <Card className="p-6">
            <p className="text-sm font-semibold text-secondary">Total Yield</p>
            <p className="mt-1 text-3xl font-bold text-accent" data-testid="total-yield">
              {rupees(analytics.stats?.totalRevenue)}
            </p>
            {analytics.stats?.activeUsers !== undefined && (
              <div className="mt-4 rounded-2xl bg-page p-3" title="Signed in within the last 30 days">
                <p className="text-xs text-secondary">Active Users</p>
                <p className="font-bold text-accent" data-testid="active-users">
                  {analytics.stats.activeUsers}
                </p>
              </div>
            )}
          </Card>
          <Card className="p-6">
            <p className="flex items-center gap-2 text-sm font-bold text-accent">
              <TrendingUp size={16} className="text-primary" /> Growth Velocity
            </p>
            <GrowthChart months={months} />
            <div className="mt-4 rounded-2xl bg-accent p-4 text-white">
              <p className="text-xs text-white/70">Expansion Plan</p>
              <p className="font-bold">Upgrade to Enterprise</p>
            </div>
          </Card>
          <AdminConsole venue={venue} />
        </div>
      </div>
    </div>
  );
}
