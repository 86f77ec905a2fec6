import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const fake = vi.hoisted(() => ({
  host: true,
  orders: [] as unknown[],
  findEvery: null as unknown as (params: unknown) => Promise<{ data: unknown[] }>,
  save: null as unknown as (text: string, name: string) => Promise<boolean>,
}));

vi.mock('../../core/api', () => ({
  orderApi: { findEvery: (params: unknown) => fake.findEvery(params) },
}));
vi.mock('../../core/bridge', () => ({
  get isHost() {
    return fake.host;
  },
  saveCsvFileLocally: (text: string, name: string) => fake.save(text, name),
}));

const { exportOrdersCsv } = await import('./OrdersCsvExport');

const now = new Date('2025-03-15T06:30:00.000Z');
const custom = { startDate: '2025-03-01', endDate: '2025-03-10' };
let alerts: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  fake.host = true;
  fake.findEvery = vi.fn(async () => ({ data: [{ id: 'abc', billNumber: 3, status: 'COMPLETED' }] }));
  fake.save = vi.fn(async () => true);
  alerts = vi.spyOn(window, 'alert').mockImplementation(() => {});
});
afterEach(() => alerts.mockRestore());

describe('orders export inside the host', () => {
  it.each([
    [false, true, 'CSV Exported successfully!', 'orders_export_2025-03-15.csv'],
    [true, true, 'Daily report exported successfully!', 'daily_shift_report_2025-03-15.csv'],
    [false, false, null, 'orders_export_2025-03-15.csv'],
  ])('staff %s, saved %s → alert %s', async (isStaff, saved, message, fileName) => {
    fake.save = vi.fn(async () => saved);
    await exportOrdersCsv({ restaurantId: 'r1', timeframe: 'custom', custom, isStaff }, now);
    expect(fake.save).toHaveBeenCalledWith(expect.stringMatching(/^"Bill Number".*\n"#3","abc"/s), fileName);
    if (message) expect(alerts).toHaveBeenCalledWith(message);
    else expect(alerts).not.toHaveBeenCalled();
  });

  it('asks for today only for staff, whatever timeframe is chosen', async () => {
    await exportOrdersCsv({ restaurantId: 'r1', timeframe: 'custom', custom, isStaff: true }, now);
    expect(fake.findEvery).toHaveBeenCalledWith({ restaurantId: 'r1', startDate: '2025-03-15', endDate: '2025-03-15' });
    await exportOrdersCsv({ restaurantId: 'r1', timeframe: 'custom', custom, isStaff: false }, now);
    expect(fake.findEvery).toHaveBeenLastCalledWith({ restaurantId: 'r1', ...custom });
  });

  it('reports any failure as "Export failed"', async () => {
    fake.findEvery = vi.fn(async () => {
      throw new Error('network');
    });
    await exportOrdersCsv({ restaurantId: 'r1', timeframe: '7days', custom, isStaff: false }, now);
    expect(alerts).toHaveBeenCalledWith('Export failed');
    expect(fake.save).not.toHaveBeenCalled();
  });
});
