import type { ReactNode } from 'react';
import { ArrowDownRight, ArrowUpRight } from 'lucide-react';

export interface ChangeBadge {
  text: string;
  rising: boolean;
}

interface StatCardProps {
  label: string;
  value: ReactNode;
  icon?: ReactNode;
  badge?: ChangeBadge;
  /** What the badge compares against, as its hover text. */
  badgeTitle?: string;
  testId?: string;
}

/** One figure card: label, value and, where an earlier figure exists, its change. */
export function StatCard({ label, value, icon, badge, badgeTitle, testId }: StatCardProps) {
  return (
    <div className="rounded-2xl border border-line bg-white p-5 shadow-sm" data-testid={testId}>
      <div className="flex items-start justify-between">
        {icon && <div className="rounded-xl bg-primary-light p-2.5 text-primary">{icon}</div>}
        {badge && (
          <span
            className={`flex items-center gap-0.5 rounded-full px-2 py-0.5 text-xs font-bold ${
              badge.rising ? 'bg-green-50 text-success' : 'bg-red-50 text-red-600'
            }`}
            data-testid="change-badge"
            title={badgeTitle}
          >
            {badge.rising ? <ArrowUpRight size={14} /> : <ArrowDownRight size={14} />}
            {badge.text}
          </span>
        )}
      </div>
      <p className="mt-4 text-sm font-medium text-secondary">{label}</p>
      <p className="mt-1 text-2xl font-bold text-accent" data-testid="stat-value">
        {value}
      </p>
    </div>
  );
}
