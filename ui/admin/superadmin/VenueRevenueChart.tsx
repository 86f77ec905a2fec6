import { Bar, BarChart, CartesianGrid, Cell, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { rupees } from '../../core/money';
import { CHART_INK, PALETTE, withAlpha } from '../../core/palette';
import type { GlobalAnalytics } from '../../core/types';

const BAR_COLOURS = [PALETTE.primary, PALETTE.accent];
const tick = { fontSize: 12, fontWeight: 'bold', fill: CHART_INK.axisLabel };

/** Revenue per restaurant as bars, in the order given, alternately red and black. */
export function VenueRevenueChart({ breakdown }: { breakdown: GlobalAnalytics['restaurantBreakdown'] }) {
  return (
    <div className="h-[400px] w-full" data-testid="venue-revenue-chart">
      <ResponsiveContainer width="100%" height={400}>
        <BarChart data={breakdown} margin={{ top: 10, right: 10, left: 0, bottom: 10 }}>
          <CartesianGrid strokeDasharray="3 3" vertical={false} stroke={CHART_INK.gridLight} />
          <XAxis dataKey="name" axisLine={false} tickLine={false} tick={tick} />
          <YAxis axisLine={false} tickLine={false} tick={tick} />
          <Tooltip
            cursor={{ fill: withAlpha(PALETTE.primary, 0.03) }}
            contentStyle={{ borderRadius: '20px', padding: '15px' }}
            formatter={(value) => [rupees(value), 'Revenue']}
          />
          <Bar dataKey="totalRevenue" barSize={40} radius={[8, 8, 0, 0]}>
            {breakdown.map((entry, index) => (
              <Cell key={entry.id} fill={BAR_COLOURS[index % 2]} />
            ))}
          </Bar>
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}
