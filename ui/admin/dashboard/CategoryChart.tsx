import { Cell, Pie, PieChart, ResponsiveContainer, Tooltip } from 'recharts';
import { chartColor } from './chartColors';

export interface CategoryShare {
  name: string;
  value: number;
}

/** Ring chart of each category's share of revenue, with its list of colour dots below. */
export function CategoryChart({ data }: { data: CategoryShare[] }) {
  if (!data.length) {
    return (
      <div className="flex h-56 items-center justify-center text-sm text-secondary">No category data available</div>
    );
  }
  return (
    <div data-testid="category-chart">
      <div className="h-56 w-full">
        <ResponsiveContainer width="100%" height="100%">
          <PieChart>
            <Pie data={data} dataKey="value" nameKey="name" innerRadius={50} outerRadius={70} paddingAngle={4}>
              {data.map((entry, index) => (
                <Cell key={`${entry.name}-${index}`} fill={chartColor(index)} />
              ))}
            </Pie>
            <Tooltip formatter={(value) => [`${value}%`, 'Share']} />
          </PieChart>
        </ResponsiveContainer>
      </div>
      <ul className="mt-2 space-y-2">
        {data.map((entry, index) => (
          <li key={`${entry.name}-${index}`} className="flex items-center justify-between text-sm" data-testid="category-row">
            <span className="flex items-center gap-2">
              <span className="h-2.5 w-2.5 rounded-full" style={{ backgroundColor: chartColor(index) }} />
              <span className="font-medium text-accent">{entry.name}</span>
            </span>
            <span className="font-bold text-secondary">{entry.value}%</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
