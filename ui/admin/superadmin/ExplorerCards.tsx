import type { ReactNode } from 'react';
import { rupees } from '../../core/money';
import { Globe, IndianRupee, ShoppingBag, Store } from 'lucide-react';
import { Card } from '../../core/ui';
import type { GlobalAnalytics } from '../../core/types';
import { average } from './networkFigures';

function Figure({ label, value, icon, testId }: { label: string; value: ReactNode; icon: ReactNode; testId: string }) {
  return (
    <Card className="flex items-center gap-4 p-5" data-testid={testId}>
      <span className="rounded-2xl bg-primary-light p-3 text-primary">{icon}</span>
      <div>
        <p className="text-xs font-semibold text-secondary">{label}</p>
        <p className="text-2xl font-bold text-accent" data-testid="card-value">
          {value}
        </p>
      </div>
    </Card>
  );
}

/** The explorer's four network figures. */
export function ExplorerCards({ analytics, venueCount }: { analytics: GlobalAnalytics | null; venueCount: number }) {
  const overview = analytics?.overview;
  return (
    <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-4">
      <Figure testId="card-gmv" label="Global GMV" value={rupees(overview?.totalRevenue)} icon={<Globe size={20} />} />
      <Figure testId="card-venues" label="Active Venues" value={venueCount} icon={<Store size={20} />} />
      <Figure testId="card-orders" label="Total Orders" value={overview ? overview.totalOrders : '0'} icon={<ShoppingBag size={20} />} />
      <Figure
        testId="card-average"
        label="Avg. Outlet Rev"
        value={rupees(overview ? average(overview.totalRevenue, venueCount) : 0)}
        icon={<IndianRupee size={20} />}
      />
    </div>
  );
}
