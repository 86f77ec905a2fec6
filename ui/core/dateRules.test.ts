// The terminal's clock runs at UTC+05:30 for these cases; set before any date is made.
(globalThis as unknown as { process: { env: Record<string, string> } }).process.env.TZ = 'Asia/Kolkata';

import { describe, expect, it } from 'vitest';
import { exportDateParams, initialCustomRange, utcCalendarDate } from './dateRules';

const custom = { startDate: '2025-01-02', endDate: '2025-01-09' };

describe('export date bounds at UTC+05:30', () => {
  it('runs in the intended zone', () => {
    expect(new Date(2025, 2, 15).getTimezoneOffset()).toBe(-330);
  });

  const midMarch = new Date(2025, 2, 15, 12, 0); // 15 March 2025, 12:00 local
  const earlyMorning = new Date(2025, 2, 15, 2, 0); // 15 March 2025, 02:00 local = 14 March 20:30 UTC

  it.each([
    ['month', midMarch, { startDate: '2025-02-28' }],
    ['year', midMarch, { startDate: '2024-12-31' }],
    ['today', earlyMorning, { startDate: '2025-03-14', endDate: '2025-03-14' }],
    ['today', midMarch, { startDate: '2025-03-15', endDate: '2025-03-15' }],
    ['7days', midMarch, { startDate: '2025-03-08' }],
    ['30days', midMarch, { startDate: '2025-02-13' }],
    ['7days', earlyMorning, { startDate: '2025-03-07' }],
    ['custom', midMarch, custom],
  ] as const)('%s at %s', (timeframe, now, expected) => {
    expect(exportDateParams(timeframe, now, custom)).toEqual(expected);
  });

  it('starts the custom range a week back and ends it today, by the UTC rule', () => {
    expect(initialCustomRange(earlyMorning)).toEqual({ startDate: '2025-03-07', endDate: '2025-03-14' });
  });

  it('takes the calendar date of the UTC form', () => {
    expect(utcCalendarDate(earlyMorning)).toBe('2025-03-14');
    expect(utcCalendarDate(new Date(2025, 2, 15, 5, 30))).toBe('2025-03-15');
  });
});
