import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { monthExportFileName, monthExportRange, quickExportRange, rangeExportFileName } from './exportDates';

const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const originalZone = env.TZ;

/** Runs the block's tests with the terminal's clock in `zone`. */
function inZone(zone: string) {
  beforeAll(() => {
    env.TZ = zone;
  });
  afterAll(() => {
    env.TZ = originalZone;
  });
}

describe('month export at UTC+05:30', () => {
  inZone('Asia/Kolkata');

  it('runs in the intended zone', () => {
    expect(new Date(2024, 1, 1).getTimezoneOffset()).toBe(-330);
  });

  it.each([
    ['Feb', 2024, { start: '2024-01-31', end: '2024-02-28' }],
    ['Jan', 2024, { start: '2023-12-31', end: '2024-01-30' }],
    ['Dec', 2025, { start: '2025-11-30', end: '2025-12-30' }],
  ])('%s %i', (month, year, range) => {
    expect(monthExportRange(month, year)).toEqual(range);
  });

  it('quick ranges start at local midnights written as UTC dates', () => {
    const now = new Date(2024, 2, 15, 2, 0); // 15 March 02:00 local = 14 March 20:30 UTC
    expect(quickExportRange('today', now)).toEqual({ start: '2024-03-14', end: '2024-03-14' });
    expect(quickExportRange('month', now)).toEqual({ start: '2024-02-29', end: '2024-03-14' });
    expect(quickExportRange('year', now)).toEqual({ start: '2023-12-31', end: '2024-03-14' });
  });
});

describe('month export at UTC', () => {
  inZone('UTC');

  it.each([
    ['Feb', 2024, { start: '2024-02-01', end: '2024-02-29' }],
    ['Feb', 2023, { start: '2023-02-01', end: '2023-02-28' }],
    ['Dec', 2024, { start: '2024-12-01', end: '2024-12-31' }],
  ])('%s %i', (month, year, range) => {
    expect(monthExportRange(month, year)).toEqual(range);
  });

  it.each(['feb', 'February', '', 'Foo'])('does nothing for the name %j', (name) => {
    expect(monthExportRange(name, 2024)).toBeNull();
  });
});

describe('export file names', () => {
  it('name the restaurant, the range or the month', () => {
    expect(rangeExportFileName('Spice Hub', { start: '2024-02-01', end: '2024-02-29' })).toBe(
      'Spice Hub_sales_2024-02-01_to_2024-02-29.csv',
    );
    expect(monthExportFileName('Spice Hub', 'Feb', 2024)).toBe('Spice Hub_sales_Feb_2024.csv');
  });
});
