import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../../core/store';

// The service calls of both screens, answered by hand so the tests decide order and outcome.
const service = vi.hoisted(() => ({
  pending: [] as { args: unknown[]; resolve: (data: unknown) => void; reject: (error: unknown) => void }[],
  getAnalytics: null as unknown as (id: string) => Promise<{ data: unknown }>,
}));

vi.mock('../../core/api', () => ({
  restaurantApi: {
    getDetailedAnalytics: (...args: unknown[]) =>
      new Promise((resolve, reject) =>
        service.pending.push({ args, resolve: (data) => resolve({ data }), reject }),
      ),
    getById: async (id: string) => ({ data: { id, name: 'Spice Hub' } }),
    getAnalytics: (id: string) => service.getAnalytics(id),
  },
  orderApi: { findAll: async () => ({ data: [] }) },
}));

const { AnalyticsScreen } = await import('./AnalyticsScreen');
const { loadTodayAnalytics } = await import('./useTodayAnalytics');

const detailed = (totalOrders: number) => ({
  overview: { totalRevenue: 1234.5, totalOrders, newCustomers: 1, avgOrderValue: 99.6 },
  salesData: [],
  categoryData: [],
  recentOrders: [],
});

const setOnline = (online: boolean) => Object.defineProperty(navigator, 'onLine', { value: online, configurable: true });

beforeEach(() => {
  service.pending = [];
  localStorage.clear();
  setOnline(true);
  usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
});
afterEach(cleanup);

describe('analytics loading', () => {
  it('"Load more" appends the period\'s next orders until the service has no more', async () => {
    const order = (id: string, billNumber: number) => ({ id, billNumber, status: 'COMPLETED', finalAmount: 100, createdAt: '2026-12-15T10:00:00Z', items: [] });
    render(<AnalyticsScreen />);
    await act(async () => {});
    await act(async () => service.pending[0].resolve({ ...detailed(2), recentOrders: [order('o1', 1)], nextCursor: 'c1' }));
    expect(screen.getByTestId('orders-total')).toHaveTextContent('Total Orders: 1');

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Load more' })));
    expect(service.pending[1].args).toEqual(['r1', '7days', expect.anything(), expect.anything(), 'c1']);
    await act(async () => service.pending[1].resolve({ ...detailed(2), recentOrders: [order('o2', 2)], nextCursor: null }));
    expect(screen.getByTestId('orders-total')).toHaveTextContent('Total Orders: 2');
    expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull();
  });

  it('sends custom dates only for "custom" and shows only the newest answer', async () => {
    render(<AnalyticsScreen />);
    await act(async () => {});
    expect(service.pending.map((call) => call.args)).toEqual([['r1', '7days']]);

    await act(async () => fireEvent.change(screen.getByLabelText('Timeframe'), { target: { value: 'today' } }));
    expect(service.pending[1].args).toEqual(['r1', 'today']);

    // The newer request answers first; the older one's late answer must not replace it.
    await act(async () => service.pending[1].resolve(detailed(2)));
    await act(async () => service.pending[0].resolve(detailed(99)));
    expect(screen.getByTestId('card-orders')).toHaveTextContent('2');
    expect(screen.getByTestId('card-average')).toHaveTextContent('₹99.60');
    expect(screen.getByTestId('card-third')).toHaveTextContent('Active Tables');

    await act(async () => fireEvent.change(screen.getByLabelText('Timeframe'), { target: { value: 'custom' } }));
    const args = service.pending[2].args;
    expect(args).toHaveLength(4);
    expect(args.slice(0, 2)).toEqual(['r1', 'custom']);
    expect(args[2]).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(args[3]).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it('shows growth against the period before only where the service measured one', async () => {
    const badges = () =>
      ['card-revenue', 'card-orders', 'card-third', 'card-average'].map(
        (card) => screen.getByTestId(card).querySelector('[data-testid="change-badge"]')?.textContent ?? null,
      );
    render(<AnalyticsScreen />);
    const previousPeriod = { startDate: '2026-12-04', endDate: '2026-12-10', totalRevenue: 1000, totalOrders: 4 };
    await act(async () => service.pending[0].resolve({ ...detailed(3), previousPeriod }));
    expect(badges()).toEqual(['+23.5%', '-25.0%', null, null]);
    expect(screen.getByText('+23.5%').closest('[title]')).toHaveAttribute('title', 'Against 2026-12-04 to 2026-12-10');

    // Nothing sold before: no percentage to show. An older service without the field: none either.
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    await act(async () => service.pending[1].resolve({ ...detailed(3), previousPeriod: { ...previousPeriod, totalRevenue: 0, totalOrders: 0 } }));
    expect(badges()).toEqual([null, null, null, null]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    await act(async () => service.pending[2].resolve(detailed(3)));
    expect(badges()).toEqual([null, null, null, null]);
    expect(screen.queryByText('New Customers')).toBeNull();
  });

  it('keeps the last figures when a refresh fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<AnalyticsScreen />);
    await act(async () => service.pending[0].resolve(detailed(5)));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    await act(async () => service.pending[1].reject(new Error('down')));
    expect(screen.getByTestId('card-orders')).toHaveTextContent('5');
    expect(errors).toHaveBeenCalledWith('Failed to fetch analytics:', expect.any(Error));
    errors.mockRestore();
  });

  it('staff always ask for today and see the occupied tables', async () => {
    usePOSStore.setState({ user: { id: 'u2', name: 'Sunil', role: 'STAFF', restaurantId: 'r1' } });
    render(<AnalyticsScreen />);
    await act(async () => {});
    expect(service.pending[0].args).toEqual(['r1', 'today']);
    await act(async () =>
      service.pending[0].resolve({ ...detailed(7), overview: { ...detailed(7).overview, activeTables: 3 } }),
    );
    expect(screen.getByTestId('card-third')).toHaveTextContent('Active Tables');
    expect(screen.getByTestId('card-third')).toHaveTextContent('3');
    expect(screen.queryByLabelText('Timeframe')).toBeNull();
  });
});

describe("dashboard's today figures", () => {
  const cached = { todayRevenue: 10, todayOrders: 1, totalTables: 2, recentOrders: [] };

  it('offline, shows the cache without asking the service', async () => {
    localStorage.setItem('pos_analytics_r1', JSON.stringify(cached));
    setOnline(false);
    service.getAnalytics = vi.fn();
    expect(await loadTodayAnalytics('r1')).toEqual(cached);
    expect(service.getAnalytics).not.toHaveBeenCalled();
  });

  it('online, stores the answer; a failure falls back to the cache, or to nothing', async () => {
    service.getAnalytics = vi.fn(async () => ({ data: cached }));
    expect(await loadTodayAnalytics('r1')).toEqual(cached);
    expect(JSON.parse(localStorage.getItem('pos_analytics_r1')!)).toEqual(cached);

    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    service.getAnalytics = vi.fn(async () => {
      throw new Error('down');
    });
    expect(await loadTodayAnalytics('r1')).toEqual(cached);
    expect(await loadTodayAnalytics('r9')).toBeNull();
    expect(errors).toHaveBeenCalledWith('Failed to fetch analytics, loading cache...', expect.any(Error));
    errors.mockRestore();
  });
});
