import type { Timeframe } from './types';

// Calendar dates sent to the service are the date part of a moment's UTC ISO form, so near
// midnight they can name the neighbouring UTC day; that is how the service reads them.

/** YYYY-MM-DD of the moment's UTC ISO form. */
export function utcCalendarDate(moment: Date): string {
  return moment.toISOString().slice(0, 10);
}

/** The moment the given number of local calendar days before `now`. */
export function daysBefore(now: Date, days: number): Date {
  const moment = new Date(now.getTime());
  moment.setDate(moment.getDate() - days);
  return moment;
}

/** Local midnight of the first day of the current month. */
export function startOfLocalMonth(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), 1);
}

/** Local midnight of 1 January of the current year. */
export function startOfLocalYear(now: Date): Date {
  return new Date(now.getFullYear(), 0, 1);
}

export interface CustomRange {
  startDate: string;
  endDate: string;
}

/** The custom range a screen starts with: seven days before now up to today. */
export function initialCustomRange(now: Date): CustomRange {
  return { startDate: utcCalendarDate(daysBefore(now, 7)), endDate: utcCalendarDate(now) };
}

export interface ExportDateParams {
  startDate?: string;
  endDate?: string;
}

/** The date bounds of an orders export for a timeframe; only "custom" and "today" carry an end date. */
export function exportDateParams(timeframe: Timeframe, now: Date, custom: CustomRange): ExportDateParams {
  switch (timeframe) {
    case 'custom':
      return { startDate: custom.startDate, endDate: custom.endDate };
    case 'today': {
      const today = utcCalendarDate(now);
      return { startDate: today, endDate: today };
    }
    case '7days':
      return { startDate: utcCalendarDate(daysBefore(now, 7)) };
    case '30days':
      return { startDate: utcCalendarDate(daysBefore(now, 30)) };
    case 'month':
      return { startDate: utcCalendarDate(startOfLocalMonth(now)) };
    case 'year':
      return { startDate: utcCalendarDate(startOfLocalYear(now)) };
  }
}
