import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Bridge = typeof import('./bridge');

// The bridge evaluates isHost once at load, so each case loads a fresh copy.
async function loadBridge(host?: object): Promise<Bridge> {
  vi.resetModules();
  const page = window as { __HOST__?: object };
  delete page.__HOST__;
  if (host) page.__HOST__ = host;
  return import('./bridge');
}

describe('outside the host', () => {
  let spies: ReturnType<typeof vi.spyOn>[];
  beforeEach(() => {
    spies = (['error', 'warn', 'log'] as const).map((level) => vi.spyOn(console, level));
  });
  afterEach(() => spies.forEach((s) => s.mockRestore()));

  it('answers the neutral fallbacks without console output', async () => {
    const b = await loadBridge();
    expect(b.isHost).toBe(false);
    expect(await b.getAppVersion()).toBe('0.2.7');
    expect(await b.listLocalPrinters()).toEqual([]);
    expect(await b.selectLocalDirectory()).toBeNull();
    expect(await b.checkHostUpdateAvailable()).toBeNull();
    expect(await b.saveCsvFileLocally('a', 'b.csv')).toBe(false);
    expect(await b.triggerHostUpdate()).toBe(false);
    expect(await b.logOrderLocally({ id: '1' }, '/tmp')).toBeNull();
    expect(typeof (await b.listenUpdateProgress(() => {}))).toBe('function');
    await expect(b.printKOTLocal({})).rejects.toThrow('Not running as desktop app');
    await expect(b.printBillLocal({})).rejects.toThrow('Not running as desktop app');
    for (const s of spies) expect(s).not.toHaveBeenCalled();
  });
});

describe('inside the host', () => {
  it('sends commands with their argument shapes', async () => {
    const invoke = vi.fn(async (command: string) => (command === 'print_kot_local' ? 'KOT sent to printer!' : '/x.csv'));
    const b = await loadBridge({ core: { invoke } });
    expect(b.isHost).toBe(true);
    expect(await b.printKOTLocal({ printerName: 'P', orderJson: '{}', gstPercent: 5, staffName: undefined })).toBe(
      'KOT sent to printer!',
    );
    expect(invoke).toHaveBeenLastCalledWith('print_kot_local', {
      args: { printer_name: 'P', order_json: '{}', gst_percent: 5 },
    });
    expect(await b.logOrderLocally({ id: '7' }, '/orders')).toBe('/x.csv');
    expect(invoke).toHaveBeenLastCalledWith('save_order_locally', { orderJson: '{"id":"7"}', targetDir: '/orders' });
  });

  it('sends the bill options and the day-end report in snake case', async () => {
    const invoke = vi.fn(async () => null);
    const b = await loadBridge({ core: { invoke } });
    await b.printBillLocal({ printerName: 'P', orderJson: '{}', upiId: 'shop@upi', roundingMode: 'RUPEE' });
    expect(invoke).toHaveBeenLastCalledWith('print_bill_local', {
      args: { printer_name: 'P', order_json: '{}', upi_id: 'shop@upi', rounding_mode: 'RUPEE' },
    });
    expect(
      await b.printDayEndReportLocal({ printerName: 'P', reportJson: '{"date":"2026-12-16"}', restaurantName: 'Spice Hub' }),
    ).toBeNull();
    expect(invoke).toHaveBeenLastCalledWith('print_day_end_report', {
      args: { printer_name: 'P', report_json: '{"date":"2026-12-16"}', restaurant_name: 'Spice Hub' },
    });
  });

  it('skips the host for an empty log folder', async () => {
    const invoke = vi.fn();
    const b = await loadBridge({ core: { invoke } });
    expect(await b.logOrderLocally({}, '')).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('degrades lookups and passes print errors on', async () => {
    const invoke = vi.fn(async () => {
      throw 'Print job failed: stopped';
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const b = await loadBridge({ core: { invoke } });
    expect(await b.listLocalPrinters()).toEqual([]);
    expect(error).toHaveBeenCalledWith('list_local_printers failed:', 'Print job failed: stopped');
    expect(await b.saveCsvFileLocally('x', 'y.csv')).toBe(false);
    expect(error).toHaveBeenLastCalledWith('Failed to save CSV file via Host:', 'Print job failed: stopped');
    expect(await b.getAppVersion()).toBe('0.2.7');
    await expect(b.printBillLocal({})).rejects.toBe('Print job failed: stopped');
    await expect(b.triggerHostUpdate()).rejects.toBe('Print job failed: stopped');
    error.mockRestore();
  });

  it('reports a missing invoke function', async () => {
    const b = await loadBridge({ event: {} });
    await expect(b.printKOTLocal({})).rejects.toThrow('Host IPC interface not found');
  });

  it('hands the progress payload to the listener', async () => {
    const unlisten = vi.fn();
    let deliver: (e: { payload: unknown }) => void = () => {};
    const listen = vi.fn(async (_name: string, handler: (e: { payload: unknown }) => void) => {
      deliver = handler;
      return unlisten;
    });
    const b = await loadBridge({ core: { invoke: vi.fn() }, event: { listen } });
    const seen: unknown[] = [];
    const stop = await b.listenUpdateProgress((p) => seen.push(p));
    deliver({ payload: { downloaded: 5, total: null, percent: 0 } });
    expect(listen).toHaveBeenCalledWith('update-progress', expect.any(Function));
    expect(seen).toEqual([{ downloaded: 5, total: null, percent: 0 }]);
    expect(stop).toBe(unlisten);
  });

  it('keeps the printer choice in local storage', async () => {
    const b = await loadBridge();
    localStorage.removeItem('zk_selected_printer');
    expect(b.getSavedPrinterName()).toBe('');
    b.saveLocalPrinterName('Kitchen');
    expect(localStorage.getItem('zk_selected_printer')).toBe('Kitchen');
    expect(b.getSavedPrinterName()).toBe('Kitchen');
  });
});
