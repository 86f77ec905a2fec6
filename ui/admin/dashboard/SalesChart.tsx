import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { CHART_INK } from '../../core/palette';
import { SALES_COLOR } from './chartColors';
import { rupees } from '../../core/money';

export interface SalesPoint {
  name: string;
  total: number;
}

const tick = { fontSize: 11, fontWeight: 600, fill: CHART_INK.axisLabelLight };

/** Area chart of sales over the period: a smooth red line over a fill that fades out downwards. */
export function SalesChart({ data }: { data: SalesPoint[] }) {
  if (!data.length) {
    return (
      <div className="flex h-72 items-center justify-center text-sm text-secondary">
        No sales data recorded for this timeframe yet.
      </div>
    );
  }
  return (
    <div className="h-72 w-full" data-testid="sales-chart">
      <ResponsiveContainer width="100%" height="100%">
        <AreaChart data={data} margin={{ top: 10, right: 10, left: 0, bottom: 10 }}>
          <defs>
            <linearGradient id="salesFill" x1="0" y1="0" x2="0" y2="1">
              <stop offset="5%" stopColor={SALES_COLOR} stopOpacity={0.25} />
              <stop offset="95%" stopColor={SALES_COLOR} stopOpacity={0} />
            </linearGradient>
          </defs>
          <CartesianGrid strokeDasharray="3 3" vertical={false} stroke={CHART_INK.grid} />
          <XAxis dataKey="name" axisLine={false} tickLine={false} tick={tick} dy={10} />
          <YAxis axisLine={false} tickLine={false} tick={tick} tickFormatter={(value) => rupees(value)} />
          <Tooltip formatter={(value) => [rupees(Number(value)), 'Sales']} />
          <Area
            type="monotone"
            dataKey="total"
            name="Sales"
            stroke={SALES_COLOR}
            strokeWidth={3}
            fill="url(#salesFill)"
          />
        </AreaChart>
      </ResponsiveContainer>
    </div>
  );
}
