import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { analyticsApi } from '../../core/api';
import { okResponse } from '../../core/testing/apiReply';
import type { DayEndReport } from '../../core/types';
import { DayEndDialog } from './DayEndDialog';
import { billRangeText, dayEndAmountRows, dayEndCsv, localIsoDate } from './dayEndReport';

const report = (date: string, extra: Partial<DayEndReport> = {}): DayEndReport => ({
  date,
  firstBillNumber: 12,
  lastBillNumber: 40,
  completedOrders: 27,
  openOrders: 3,
  grossAmount: 44000.5,
  discountAmount: 500,
  taxableAmount: 43500.5,
  cgstAmount: 1087.51,
  sgstAmount: 1087.51,
  taxAmount: 2175.02,
  roundOffAmount: -0.52,
  netAmount: 45675,
  byPaymentMethod: [
    { method: 'CASH', count: 20, amount: 30000 },
    { method: 'UPI', count: 7, amount: 15675 },
  ],
  byCategory: [{ category: 'Starters, "Hot"', quantity: 14, amount: 2800 }],
  generatedAt: '2026-12-16T20:00:00.000Z',
  ...extra,
});

describe('day-end report text', () => {
  it('writes every figure, then the payment methods and categories, quoted', () => {
    expect(dayEndCsv(report('2026-12-16')).split('\n')).toEqual([
      '"Day-End Report","2026-12-16"',
      '"Generated At","2026-12-16T20:00:00.000Z"',
      '"First Bill","12"',
      '"Last Bill","40"',
      '"Completed Orders","27"',
      '"Open Orders","3"',
      '"Gross Sales","44000.50"',
      '"Discount","500.00"',
      '"Taxable Amount","43500.50"',
      '"CGST","1087.51"',
      '"SGST","1087.51"',
      '"Total Tax","2175.02"',
      '"Round Off","-0.52"',
      '"Net Sales","45675.00"',
      '',
      '"Payment Method","Orders","Amount"',
      '"CASH","20","30000.00"',
      '"UPI","7","15675.00"',
      '',
      '"Category","Quantity","Amount"',
      '"Starters, ""Hot""","14","2800.00"',
    ]);
  });

  it.each([
    [12, 40, '#12 – #40'],
    [12, 12, '#12'],
    [null, null, '—'],
  ])('bills %s to %s read %s', (first, last, text) => {
    expect(billRangeText(report('d', { firstBillNumber: first, lastBillNumber: last }))).toBe(text);
  });

  it('lists Round Off only for a day that had any', () => {
    expect(dayEndAmountRows(report('d')).map((row) => row.label)).toContain('Round Off');
    expect(dayEndAmountRows(report('d', { roundOffAmount: 0 })).map((row) => row.label)).not.toContain('Round Off');
  });

  it('takes today from the local calendar', () => {
    expect(localIsoDate(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
  });
});

describe('DayEndDialog', () => {
  const today = () => new Date(2026, 11, 16, 21, 30);
  let pending: { date: string; resolve: (data: DayEndReport) => void; reject: (error: unknown) => void }[];
  beforeEach(() => {
    pending = [];
    vi.spyOn(analyticsApi, 'dayEnd').mockImplementation(
      (date: string) =>
        new Promise((resolve, reject) => {
          pending.push({ date, resolve: (data) => resolve(okResponse(data)), reject });
        }),
    );
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const open = () => render(<DayEndDialog open onClose={() => {}} restaurant={{ id: 'r1', name: 'Spice Hub' }} now={today} />);
  const dialog = () => within(screen.getByTestId('day-end-dialog'));

  it("asks for today, shows the figures, and only the chosen day's answer", async () => {
    open();
    expect(screen.getByLabelText('Report date')).toHaveValue('2026-12-16');
    expect(screen.getByTestId('day-end-loading')).toBeInTheDocument();
    expect(dialog().getByRole('button', { name: /Print Report/ })).toBeDisabled();
    expect(pending.map((p) => p.date)).toEqual(['2026-12-16']);

    fireEvent.change(screen.getByLabelText('Report date'), { target: { value: '2026-12-15' } });
    expect(pending.map((p) => p.date)).toEqual(['2026-12-16', '2026-12-15']);
    await act(async () => pending[1].resolve(report('2026-12-15')));
    await act(async () => pending[0].resolve(report('2026-12-16', { completedOrders: 99 })));

    expect(screen.queryByTestId('day-end-loading')).toBeNull();
    expect(screen.getByTestId('day-end-completed')).toHaveTextContent('27');
    expect(screen.getByTestId('day-end-bills')).toHaveTextContent('#12 – #40');
    expect(screen.getByTestId('day-end-open')).toHaveTextContent('3');
    expect(screen.getByTestId('day-end-net-sales')).toHaveTextContent('₹45,675.00');
    expect(screen.getByTestId('day-end-round-off')).toHaveTextContent('-₹0.52');
    expect(within(screen.getByTestId('day-end-payments')).getAllByRole('row')).toHaveLength(3);
    expect(dialog().getByRole('button', { name: /Print Report/ })).toBeEnabled();
  });

  it.each([
    [{ response: { status: 400, data: { message: 'Invalid date' } } }, 'Invalid date'],
    [new Error('Network Error'), 'Could not load the day-end report'],
  ])('shows a failure and asks again on request', async (failure, text) => {
    open();
    await act(async () => pending[0].reject(failure));
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(screen.queryByTestId('day-end-figures')).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
    await act(async () => pending[1].resolve(report('2026-12-16')));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByTestId('day-end-figures')).toBeInTheDocument();
  });

  it('exports the CSV as a download and prints the 80 mm page in a browser', async () => {
    const blobs: Blob[] = [];
    vi.stubGlobal('URL', { ...URL, createObjectURL: (blob: Blob) => (blobs.push(blob), 'blob:x'), revokeObjectURL: () => {} });
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    const print = vi.fn();
    vi.stubGlobal('print', print);
    open();
    await act(async () => pending[0].resolve(report('2026-12-16')));

    await act(async () => fireEvent.click(dialog().getByRole('button', { name: /Export CSV/ })));
    expect(clicked).toEqual(['day_end_report_2026-12-16.csv']);
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(blobs[0]);
    });
    expect(text).toBe(dayEndCsv(report('2026-12-16')));

    vi.useFakeTimers();
    fireEvent.click(dialog().getByRole('button', { name: /Print Report/ }));
    expect(dialog().getByRole('button', { name: /Printing/ })).toBeDisabled();
    await act(async () => vi.advanceTimersByTime(100));
    expect(print).toHaveBeenCalledTimes(1);
    const ticket = within(screen.getByTestId('print-area')).getByTestId('day-end-ticket');
    expect(ticket).toHaveTextContent('SPICE HUB');
    expect(ticket).toHaveTextContent('DAY-END REPORT');
    expect(ticket).toHaveTextContent('Net Sales₹45,675.00');
  });

  it('prints once for two presses in the same tick', async () => {
    const print = vi.fn();
    vi.stubGlobal('print', print);
    open();
    await act(async () => pending[0].resolve(report('2026-12-16')));
    vi.useFakeTimers();
    const button = dialog().getByRole('button', { name: /Print Report/ });
    await act(async () => {
      button.click();
      button.click();
    });
    await act(async () => vi.advanceTimersByTime(1000));
    expect(print).toHaveBeenCalledTimes(1);
  });
});
