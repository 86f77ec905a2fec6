import { startOfLocalMonth, startOfLocalYear, utcCalendarDate } from '../../core/dateRules';

// Date bounds of the venue exports. Bounds are local midnights written as the date part of their UTC form,
// the way the service reads query dates; east of UTC that names the previous day.

export const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'] as const;

export interface DateRange {
  start: string;
  end: string;
}

/** 0 for "Jan" to 11 for "Dec"; -1 for any other name. */
export function monthIndex(name: string): number {
  return (MONTH_NAMES as readonly string[]).indexOf(name);
}

/** First to last day of the named month of `year`; null for a name that is no month. */
export function monthExportRange(monthName: string, year: number): DateRange | null {
  const index = monthIndex(monthName);
  if (index < 0) return null;
  return {
    start: utcCalendarDate(new Date(year, index, 1)),
    end: utcCalendarDate(new Date(year, index + 1, 0)),
  };
}

export type QuickRange = 'today' | 'month' | 'year';

/** The quick buttons of the range export: today, the month so far, the year so far. */
export function quickExportRange(which: QuickRange, now: Date): DateRange {
  const today = utcCalendarDate(now);
  switch (which) {
    case 'today':
      return { start: today, end: today };
    case 'month':
      return { start: utcCalendarDate(startOfLocalMonth(now)), end: today };
    case 'year':
      return { start: utcCalendarDate(startOfLocalYear(now)), end: today };
  }
}

/** "Spice Hub_sales_2024-02-01_to_2024-02-29.csv" */
export function rangeExportFileName(restaurantName: string, range: DateRange): string {
  return `${restaurantName}_sales_${range.start}_to_${range.end}.csv`;
}

/** "Spice Hub_sales_Feb_2024.csv" */
export function monthExportFileName(restaurantName: string, monthName: string, year: number): string {
  return `${restaurantName}_sales_${monthName}_${year}.csv`;
}
