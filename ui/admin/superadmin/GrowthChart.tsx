import { Area, AreaChart, ResponsiveContainer } from 'recharts';
import { PALETTE } from '../../core/palette';
import type { ExplorerAnalytics } from '../../core/types';

/** A small area chart of the last six months' totals. */
export function GrowthChart({ months }: { months: ExplorerAnalytics['yearlyData'] }) {
  const data = months.slice(-6);
  return (
    <div className="h-24 w-full" data-testid="growth-chart">
      <ResponsiveContainer width="100%" height="100%">
        <AreaChart data={data}>
          <Area type="monotone" dataKey="total" stroke={PALETTE.primary} strokeWidth={3} fill={PALETTE.primary} fillOpacity={0.05} />
        </AreaChart>
      </ResponsiveContainer>
    </div>
  );
}
