import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../../core/store';

// The host as the printer and folder panels see it: printers found and the folder dialog's answer.
const host = vi.hoisted(() => ({
  printers: [] as string[] | Error,
  folder: null as string | null,
  stored: '',
  documents: {} as Record<string, string>,
}));

vi.mock('../../core/bridge', () => ({
  isHost: true,
  listLocalPrinters: async () => {
    if (host.printers instanceof Error) throw host.printers;
    return host.printers;
  },
  getSavedPrinterName: () => host.stored,
  saveLocalPrinterName: (name: string) => {
    host.stored = name;
  },
  selectLocalDirectory: async () => host.folder,
  listenUpdateProgress: async () => () => {},
  triggerHostUpdate: async () => false,
  readOfflineJournal: async (key: string) => host.documents[key] ?? null,
  writeOfflineJournal: async (key: string, value: string) => {
    host.documents[key] = value;
  },
}));

const { PrinterSection } = await import('./PrinterSection');
const { TerminalSection } = await import('./TerminalSection');

let alerts: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  host.stored = '';
  host.folder = null;
  alerts = vi.spyOn(window, 'alert').mockImplementation(() => {});
  usePOSStore.setState({ localOrdersPath: null });
});
afterEach(() => {
  cleanup();
  alerts.mockRestore();
});

const detect = () => act(async () => fireEvent.click(screen.getByRole('button', { name: /Auto-Detect Printers/ })));

describe('printer panel', () => {
  it('selects a single found printer but stores it only on "Save Printer"', async () => {
    host.printers = ['ZK80 Receipt'];
    render(<PrinterSection />);
    expect(screen.queryByText('Save Printer')).toBeNull();
    await detect();
    expect(screen.getByTestId('printer-message')).toHaveTextContent('✅ Found 1 printer. Select one below.');
    expect(screen.getByTestId('active-printer')).toHaveTextContent('ZK80 Receipt');
    expect(screen.getByRole('radio', { name: /ZK80 Receipt/ })).toHaveAttribute('aria-checked', 'true');
    expect(host.stored).toBe('');

    fireEvent.click(screen.getByRole('button', { name: /Save Printer/ }));
    expect(host.stored).toBe('ZK80 Receipt');
    expect(screen.getByTestId('printer-message')).toHaveTextContent(
      '✅ Printer "ZK80 Receipt" saved! KOT & Bill will now print directly to it.',
    );
  });

  it('keeps the stored printer when another is only chosen', async () => {
    host.stored = 'Old Printer';
    host.printers = ['Kitchen', 'Counter'];
    render(<PrinterSection />);
    await detect();
    expect(screen.getByTestId('active-printer')).toHaveTextContent('Old Printer');
    fireEvent.click(screen.getByRole('radio', { name: /Counter/ }));
    expect(screen.getByTestId('active-printer')).toHaveTextContent('Counter');
    expect(screen.queryByTestId('printer-message')).toBeNull();
    expect(host.stored).toBe('Old Printer');
  });

  it('reports no printers and unexpected failures in the message box', async () => {
    host.printers = [];
    render(<PrinterSection />);
    await detect();
    expect(screen.getByTestId('printer-message')).toHaveTextContent('⚠️ No printers found.');
    host.printers = new Error('spooler stopped');
    await detect();
    expect(screen.getByTestId('printer-message')).toHaveTextContent('❌ Detection failed: spooler stopped');
  });
});

describe('orders folder', () => {
  it('sets the folder from the dialog, and a cancelled dialog changes nothing', async () => {
    render(<TerminalSection />);
    const browse = () => act(async () => fireEvent.click(screen.getByRole('button', { name: /Browse Folder/ })));

    host.folder = '/srv/pos';
    await browse();
    expect(usePOSStore.getState().localOrdersPath).toBe('/srv/pos');
    expect(alerts).toHaveBeenCalledWith('Success! Selected local storage directory: /srv/pos');
    expect(screen.getByTestId('log-folder')).toHaveTextContent('📁 Logs will be saved to: /srv/pos/LocalOrders/');

    host.folder = null;
    await browse();
    expect(usePOSStore.getState().localOrdersPath).toBe('/srv/pos');
    expect(alerts).toHaveBeenCalledTimes(1);
  });
});

describe('service address', () => {
  it('is the administrator\'s: stored by the host once accepted, refused with the rule, hidden from staff', async () => {
    host.documents = {};
    usePOSStore.setState({ user: { id: 'a', name: 'Owner', role: 'ADMIN', restaurantId: 'r1' } as never });
    render(<TerminalSection />);
    const saveAs = (text: string) =>
      act(async () => {
        fireEvent.change(screen.getByLabelText('Service Address'), { target: { value: text } });
        fireEvent.click(screen.getByRole('button', { name: 'Save Address' }));
      });

    await saveAs('http://192.168.1.20:8080/api');
    expect(screen.getByRole('alert')).toHaveTextContent('https://');
    expect(host.documents).toEqual({});

    await saveAs('https://pos.example.in/api/');
    expect(host.documents).toEqual({ service_address: 'https://pos.example.in/api' });
    expect(screen.getByRole('status')).toHaveTextContent('This terminal now uses https://pos.example.in/api.');
    await saveAs('');
    expect(host.documents).toEqual({ service_address: '' });

    cleanup();
    usePOSStore.setState({ user: { id: 's', name: 'Waiter', role: 'STAFF', restaurantId: 'r1' } as never });
    render(<TerminalSection />);
    expect(screen.queryByLabelText('Service Address')).toBeNull();
  });
});
