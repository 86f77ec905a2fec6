import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../core/store';

// The host as the bill preview sees it: a saved printer or none, and a print that succeeds.
const host = vi.hoisted(() => ({ printer: '', printed: 0 }));
vi.mock('../core/bridge', () => ({
  isHost: true,
  getSavedPrinterName: () => host.printer,
  printBillLocal: async () => {
    host.printed += 1;
    return 'Bill sent to printer!';
  },
}));
vi.mock('./printPage', () => ({
  printThroughWebView: () => {},
  printThroughWebViewAfter: async () => {},
  fitPageToTicket: () => {},
  pageRule: () => '',
}));

const { ReceiptPreview } = await import('./ReceiptPreview');
const { NoticeHost, useNotices } = await import('../core/ui');

const order = { id: 'o1', billNumber: 17, status: 'COMPLETED', items: [{ id: 'l', name: 'Tea', price: 20, quantity: 1 }] };
const restaurant = { id: 'r1', name: 'Spice Hub', gstPercentage: 5 };

let alerts: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  host.printer = '';
  host.printed = 0;
  useNotices.setState({ notices: [] });
  usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
  alerts = vi.spyOn(window, 'alert').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function show() {
  render(
    <>
      <ReceiptPreview order={order} isOpen onClose={() => {}} restaurantData={restaurant} />
      <NoticeHost />
    </>,
  );
}
const printBill = () => act(async () => fireEvent.click(screen.getByRole('button', { name: 'Print Bill' })));
const notices = () => screen.queryAllByTestId('notice').map((notice) => notice.textContent);

describe('print notices', () => {
  it('says "no printer" once per session and confirms a print without blocking the screen', async () => {
    show();
    await printBill();
    await printBill();
    expect(notices().filter((text) => text?.includes('No thermal printer configured'))).toHaveLength(1);

    host.printer = 'ZK80';
    await printBill();
    expect(host.printed).toBe(1);
    expect(notices()).toContain('✅ Bill sent to printer!');
    expect(alerts).not.toHaveBeenCalled();

    // A new sign-in is a new session: it hears about the missing printer again.
    host.printer = '';
    act(() => usePOSStore.setState({ user: { id: 'u2', name: 'Ravi', role: 'STAFF', restaurantId: 'r1' } }));
    await printBill();
    expect(notices().filter((text) => text?.includes('No thermal printer configured'))).toHaveLength(2);
  });

  it('lets a notice be closed', async () => {
    host.printer = 'ZK80';
    show();
    await printBill();
    const notice = screen.getAllByTestId('notice').at(-1)!;
    await act(async () => fireEvent.click(within(notice).getByRole('button', { name: 'Close notice' })));
    expect(notices()).toEqual([]);
  });
});
