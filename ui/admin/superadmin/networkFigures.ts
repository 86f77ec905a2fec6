import { growth, type Growth } from '../../core/growth';
import { PALETTE, withAlpha } from '../../core/palette';
import type { ExplorerAnalytics, GlobalAnalytics } from '../../core/types';

// Figures of the super-administrator's screens, computed from the service's analytics answers.

type Breakdown = GlobalAnalytics['restaurantBreakdown'];
export type CalendarDay = ExplorerAnalytics['calendarData'][number] & { date?: string };

/** `total` ÷ `count` (÷ 1 when `count` is 0); shown to the paisa like every rupee figure. */
export function average(total: unknown, count: unknown): number {
  const divisor = Number(count) || 1;
  return (Number(total) || 0) / divisor;
}

/** The restaurants that sold this month, and those that did not yet. */
export function outletActivity(breakdown: Breakdown | undefined): { active: number; idle: number } {
  const all = breakdown ?? [];
  const active = all.filter((entry) => (Number(entry.orderCount) || 0) > 0).length;
  return { active, idle: all.length - active };
}

/** The GMV card's note: its growth against the same number of days before the month, when anything sold then. */
export function gmvNote(analytics: GlobalAnalytics | null | undefined): string {
  const previous = analytics?.previousPeriod;
  const change = growth(analytics?.overview?.totalRevenue, previous?.totalRevenue);
  return change && previous ? `${change.text} vs ${previous.startDate} to ${previous.endDate}` : '';
}

/**
 * Each month's change against the month before it in the list; none for a month without sales (months not
 * begun yet read 0) or when the month before sold nothing.
 */
export function monthOnMonth(months: { total: unknown }[]): (Growth | null)[] {
  return months.map((month, index) =>
    index > 0 && (Number(month.total) || 0) > 0 ? growth(month.total, months[index - 1].total) : null,
  );
}

/** The breakdown, highest revenue first (a copy; ties keep the service's order). */
export function byRevenue(breakdown: Breakdown | undefined): Breakdown {
  return [...(breakdown ?? [])].sort((a, b) => (Number(b.totalRevenue) || 0) - (Number(a.totalRevenue) || 0));
}

/** Background of a calendar day with revenue: the primary colour at opacity a, a = max(0.02, 0.1 × min(revenue / 10000, 1)). */
export function calendarDayColour(revenue: number): string {
  const alpha = Math.max(0.02, 0.1 * Math.min(revenue / 10000, 1));
  return withAlpha(PALETTE.primary, alpha);
}

/**
 * Empty cells before the first day so the days sit under their weekday (columns run Monday to Sunday);
 * 0 when the first entry carries no readable date.
 */
export function leadingBlankDays(days: CalendarDay[]): number {
  const first = days[0]?.date;
  if (typeof first !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(first)) return 0;
  const weekday = new Date(`${first}T00:00:00Z`).getUTCDay(); // 0 = Sunday
  return (weekday + 6) % 7;
}

/** "May 2026": the month and year of `now` in English. */
export function monthYearBadge(now: Date): string {
  return now.toLocaleString('en-US', { month: 'long', year: 'numeric' });
}
