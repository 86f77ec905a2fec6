import { describe, expect, it } from 'vitest';
import { byRevenue, calendarDayColour, leadingBlankDays, monthYearBadge, average, gmvNote, monthOnMonth, outletActivity } from './networkFigures';
import { rupees } from '../../core/money';

describe('network figures', () => {
  it('orders the breakdown by revenue, highest first, without touching the answer', () => {
    const breakdown = [
      { id: 'a', name: 'A', totalRevenue: 100, orderCount: 1 },
      { id: 'b', name: 'B', totalRevenue: 900, orderCount: 3 },
      { id: 'c', name: 'C', totalRevenue: 100, orderCount: 2 },
      { id: 'd', name: 'D', totalRevenue: 0, orderCount: 0 },
    ];
    expect(byRevenue(breakdown).map((entry) => entry.id)).toEqual(['b', 'a', 'c', 'd']);
    expect(breakdown[0].id).toBe('a');
    expect(byRevenue(undefined)).toEqual([]);
  });

  it.each([
    [1000, 3, '₹333.33'],
    [1000, 0, '₹1,000.00'],
    [1001, 2, '₹500.50'],
    [0, 0, '₹0.00'],
  ])('%d over %d shows as %s', (total, count, expected) => {
    expect(rupees(average(total, count))).toBe(expected);
  });

  it.each([
    [1, 'rgba(226, 55, 68, 0.02)'],
    [5000, 'rgba(226, 55, 68, 0.05)'],
    [10000, 'rgba(226, 55, 68, 0.1)'],
    [250000, 'rgba(226, 55, 68, 0.1)'],
  ])('a day with revenue %d is tinted %s', (revenue, colour) => {
    expect(calendarDayColour(revenue)).toBe(colour);
  });

  it.each([
    ['2024-02-01', 3], // Thursday
    ['2024-04-01', 0], // Monday
    ['2024-09-01', 6], // Sunday
    [undefined, 0],
  ])('a month starting %s gets %d blank cells', (date, blanks) => {
    expect(leadingBlankDays([{ day: '1', revenue: 0, orders: 0, date }])).toBe(blanks);
  });

  it('names the current month and year', () => {
    expect(monthYearBadge(new Date(2026, 4, 17))).toBe('May 2026');
  });
});

describe('measured network figures', () => {
  it('counts the outlets that sold this month and those that did not', () => {
    const entry = (id: string, orderCount: number) => ({ id, name: id, totalRevenue: orderCount * 100, orderCount });
    expect(outletActivity([entry('a', 3), entry('b', 0), entry('c', 1)])).toEqual({ active: 2, idle: 1 });
    expect(outletActivity(undefined)).toEqual({ active: 0, idle: 0 });
  });

  it.each([
    [1500, 1200, '+25.0% vs 2026-11-13 to 2026-11-30'],
    [900, 1200, '-25.0% vs 2026-11-13 to 2026-11-30'],
    [1500, 0, ''],
  ])('GMV %d against %d notes %j', (now, before, note) => {
    const previousPeriod = { startDate: '2026-11-13', endDate: '2026-11-30', totalRevenue: before, totalOrders: 1 };
    expect(gmvNote({ overview: { totalRevenue: now, totalOrders: 1 }, previousPeriod, restaurantBreakdown: [] })).toBe(note);
  });

  it('notes no growth from an older service without the earlier period', () => {
    expect(gmvNote({ overview: { totalRevenue: 1500, totalOrders: 1 }, restaurantBreakdown: [] })).toBe('');
  });

  it('gives each month its change against the month before, none for months without sales', () => {
    const totals = [0, 1000, 1100, 550, 0, 0].map((total, i) => ({ name: String(i), total }));
    expect(monthOnMonth(totals).map((change) => change?.text ?? null)).toEqual([null, null, '+10.0%', '-50.0%', null, null]);
  });
});
