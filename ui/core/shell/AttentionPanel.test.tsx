import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { noteNeedsTable, parkEntry, readAttention, refreshAttention } from '../offline/attention';
import { readCacheList, writeCache } from '../offline/cache';
import { readOfflineOrders, writeOfflineOrders } from '../offline/offlineOrders';
import { readQueue, writeQueue } from '../offline/queue';
import { isReplayRunning } from '../offline/replay';
import { usePOSStore } from '../store';
import { stubHttp, type StubHandler } from '../testing/stubHttp';
import type { SyncQueueEntry, Table } from '../types';
import { AppShell } from './AppShell';
import { AttentionPanel, discardItem } from './AttentionPanel';
import { storedEntry } from '../testing/storedEntry';

let stub: ReturnType<typeof stubHttp> | undefined;
let online = true;
let alertSpy: ReturnType<typeof vi.fn<(message?: string) => void>>;
let confirmSpy: ReturnType<typeof vi.fn<(message?: string) => boolean>>;

const TABLES: Table[] = [
  { id: 't5', number: 5, status: 'OCCUPIED', currentOrderId: 'o1' },
  { id: 't10', number: 10, status: 'EMPTY' },
  { id: 't7', number: 7, status: 'EMPTY' },
];

beforeEach(() => {
  localStorage.clear();
  refreshAttention();
  online = true;
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  alertSpy = vi.fn<(message?: string) => void>();
  confirmSpy = vi.fn<(message?: string) => boolean>(() => true);
  vi.spyOn(window, 'alert').mockImplementation(alertSpy);
  vi.spyOn(window, 'confirm').mockImplementation(confirmSpy);
  usePOSStore.setState({ user: { id: 'u1', name: 'Ravi', role: 'ADMIN', restaurantId: 'r1' } });
  writeCache('tables', 'r1', TABLES);
});
afterEach(() => {
  cleanup();
  stub?.restore();
  stub = undefined;
  vi.restoreAllMocks();
});

const entry = (id: string, type: string, payload: Record<string, unknown>) => storedEntry(id, type, payload);
const order = (id: string, tableId: string, lines: number) =>
  entry(`e-${id}`, 'CREATE_ORDER', {
    id, restaurantId: 'r1', tableId, couponCode: null,
    items: Array.from({ length: lines }, (_, i) => ({ menuItemId: `m${i}`, quantity: 1, price: 100 })),
  });

function http(handler: StubHandler) {
  stub = stubHttp(handler);
  return stub;
}
const calls = () => stub?.requests.map((r) => `${r.method} ${r.path}`) ?? [];
const item = (id: string) => screen.getByTestId(`attention-item-${id}`);
const openPanel = () => render(<AttentionPanel open onClose={() => undefined} />);

describe('AttentionPanel', () => {
  it('describes each kind of change with its reason and offers the actions that apply to it', () => {
    const cases: [SyncQueueEntry, string, string[]][] = [
      [order('o1', 't5', 3), 'Order for table 5 — 3 lines', ['Retry', 'Move to table…', 'Discard']],
      [order('o2', 'gone', 1), 'Order for a table — 1 line', ['Retry', 'Move to table…', 'Discard']],
      [entry('e3', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' }), 'Payment of an order', ['Retry', 'Discard']],
      [entry('e4', 'MARK_KOT_PRINTED', { id: 'o1' }), 'Kitchen ticket mark', ['Retry', 'Discard']],
      [entry('e5', 'CREATE_TABLE', { id: 't9', number: 7, capacity: 4, restaurantId: 'r1', status: 'EMPTY' }), 'New table 7', ['Retry', 'Discard']],
      [entry('e6', 'DELETE_TABLE', { id: 'tx' }), 'Delete table', ['Retry', 'Discard']],
      [entry('e7', 'CREATE_COUPON', { id: 'c1', code: 'SAVE10', discountPercentage: 10, restaurantId: 'r1' }), 'New coupon SAVE10', ['Retry', 'Discard']],
      [entry('e8', 'CREATE_MENU_ITEM', { id: 'm1', name: 'Paneer Tikka', price: 250, restaurantId: 'r1' }), 'New menu item "Paneer Tikka"', ['Retry', 'Discard']],
    ];
    cases.forEach(([change], i) => parkEntry(change, `Refused ${i}.`, 400));
    noteNeedsTable(order('o9', 't-deleted', 2), 'o9', 'The table of this order was deleted.');
    openPanel();

    cases.forEach(([change, description, actions], i) => {
      const row = within(item(change.id));
      expect(row.getByText(description)).toBeInTheDocument();
      expect(row.getByText(`Refused ${i}.`)).toBeInTheDocument();
      expect(row.getAllByRole('button').map((b) => b.textContent)).toEqual(actions);
    });
    const needsTable = within(item('o9'));
    expect(needsTable.getByText('Order with no table — 2 lines')).toBeInTheDocument();
    expect(needsTable.getByText('The table of this order was deleted.')).toBeInTheDocument();
    expect(needsTable.getAllByRole('button').map((b) => b.textContent)).toEqual(['Move to table…', 'Discard']);
  });

  it('with nothing parked says so', () => {
    openPanel();
    expect(screen.getByText('Nothing needs attention.')).toBeInTheDocument();
  });

  it.each([
    ['offline', false],
    ['online', true],
  ])('Retry (%s) puts the entry back at the end of the queue, unsent, and takes the item off', async (_, isOnline) => {
    online = isOnline;
    http(() => ({ status: 503 }));
    // It was sent before it was refused: it goes back as a new, unsent change.
    parkEntry({ ...entry('e1', 'MARK_KOT_PRINTED', { id: 'o1' }), sent: true, changeId: 'e1' }, 'Refused.', 400);
    writeQueue([entry('q1', 'DELETE_COUPON', { id: 'c1' })]);
    openPanel();

    fireEvent.click(within(item('e1')).getByRole('button', { name: 'Retry' }));

    expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
    expect(readAttention()).toEqual([]);
    const queue = readQueue();
    expect(queue.map((e) => e.id)).toEqual(['q1', 'e1']);
    expect(queue[1]).toMatchObject({ payload: { id: 'o1' }, sent: false });
    expect(queue[1].changeId).toBeUndefined();
    // Online a pass starts at once (and stops at the 503 of the first entry); offline nothing is sent.
    if (isOnline) await waitFor(() => expect(calls()).toEqual(['DELETE /coupons/c1']));
    else expect(calls()).toEqual([]);
    await waitFor(() => expect(isReplayRunning()).toBe(false));
  });

  it('a payment refused because the bill moved is paid again at the current bill once the difference is collected', async () => {
    online = false;
    const mismatch = 'Paid ₹126.00 offline; the bill is now ₹215.78. Collect the difference or correct the order.';
    parkEntry(entry('p1', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH', amount: 126, revision: 3 }), mismatch, 409);
    openPanel();
    expect(within(item('p1')).getByText(mismatch)).toBeInTheDocument();
    fireEvent.click(within(item('p1')).getByRole('button', { name: 'Difference collected: complete at the current bill' }));
    expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
    expect(readQueue().map((e) => e.payload)).toEqual([{ id: 'o1', paymentMethod: 'CASH' }]);
  });

  it('Move to table offers the empty tables only and re-queues the order on the chosen one', async () => {
    online = false;
    writeOfflineOrders([{ id: 'o1', tableId: 't5', restaurantId: 'r1', items: [] }]);
    parkEntry(order('o1', 't5', 2), 'Table 5 is taken.', 409);
    openPanel();

    fireEvent.click(within(item('e-o1')).getByRole('button', { name: 'Move to table…' }));
    expect(screen.getAllByTestId(/^attention-table-/).map((b) => b.dataset.testid)).toEqual(['attention-table-7', 'attention-table-10']);
    fireEvent.click(screen.getByTestId('attention-table-10'));

    expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
    expect(readQueue()).toEqual([expect.objectContaining({ id: 'e-o1', payload: expect.objectContaining({ id: 'o1', tableId: 't10' }) })]);
    expect(readOfflineOrders()[0].tableId).toBe('t10');
    const tables = readCacheList<Table>('tables', 'r1');
    expect(tables.find((t) => t.id === 't10')).toMatchObject({ status: 'OCCUPIED', currentOrderId: 'o1' });
    expect(tables.find((t) => t.id === 't5')).toMatchObject({ status: 'EMPTY' });
  });

  // Discard: who sees it, what the confirmation decides, and whether the order's offline copy goes with it
  // (it stays while another change of the order is still queued).
  it.each([
    ['ADMIN', true, false, 'discarded', 'removed'],
    ['ADMIN', true, true, 'discarded', 'kept'],
    ['ADMIN', false, false, 'kept', 'kept'],
    ['STAFF', true, false, 'no button', 'kept'],
  ] as const)('Discard by %s (confirmed: %s, payment queued: %s)', async (role, confirmed, paymentQueued, outcome, offlineCopy) => {
    usePOSStore.setState({ user: { id: 'u1', role, restaurantId: 'r1' } });
    confirmSpy.mockReturnValue(confirmed);
    writeOfflineOrders([{ id: 'o1', tableId: 't5', restaurantId: 'r1', items: [] }]);
    parkEntry(order('o1', 't5', 1), 'Refused.', 400);
    if (paymentQueued) writeQueue([entry('p1', 'COMPLETE_PAYMENT', { id: 'o1' })]);
    openPanel();

    const discard = within(item('e-o1')).queryByRole('button', { name: 'Discard' });
    if (outcome === 'no button') {
      expect(discard).toBeNull();
      // Reached anyway, it refuses without asking.
      discardItem(readAttention()[0], usePOSStore.getState().user);
      expect(alertSpy).toHaveBeenCalledWith('Only an administrator can discard a change.');
      expect(confirmSpy).not.toHaveBeenCalled();
    } else {
      fireEvent.click(discard!);
      expect(confirmSpy).toHaveBeenCalledWith('Discard this change for good? It will not reach the service.');
    }
    if (outcome === 'discarded') expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
    expect(readAttention().map((i) => i.id)).toEqual(outcome === 'discarded' ? [] : ['e-o1']);
    expect(readOfflineOrders().map((o) => o.id)).toEqual(offlineCopy === 'removed' ? [] : ['o1']);
    expect(readQueue().map((e) => e.id)).toEqual(paymentQueued ? ['p1'] : []);
  });

  // An order on the service whose table was deleted moves there, online only.
  it.each([
    ['online, accepted', true, 200, 'moved', null],
    ['online, refused', true, 409, 'stays', 'Table 7 is occupied'],
    ['offline', false, 200, 'stays', 'Moving an order to another table requires an online connection.'],
  ] as const)('needs-table move (%s)', async (_, isOnline, status, outcome, alertText) => {
    online = isOnline;
    http((r) =>
      r.method === 'GET' ? { status: 200, data: TABLES } : { status, data: status === 200 ? {} : { statusCode: status, message: 'Table 7 is occupied', error: 'Conflict' } },
    );
    noteNeedsTable(order('o-client', 't-deleted', 2), 'o9', 'The table of this order was deleted.');
    openPanel();

    fireEvent.click(within(item('o9')).getByRole('button', { name: 'Move to table…' }));
    fireEvent.click(await screen.findByTestId('attention-table-7'));

    if (outcome === 'moved') {
      expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
      expect(readCacheList<Table>('tables', 'r1').find((t) => t.id === 't7')).toMatchObject({ status: 'OCCUPIED', currentOrderId: 'o9' });
    } else {
      await waitFor(() => expect(alertSpy).toHaveBeenCalledWith(alertText));
      expect(readAttention().map((i) => i.id)).toEqual(['o9']);
    }
    const transfers = stub!.requests.filter((r) => r.method === 'POST');
    expect(transfers.map((r) => [r.path, r.body])).toEqual(isOnline ? [['/orders/o9/transfer', { newTableId: 't7' }]] : []);
    expect(readQueue()).toEqual([]);
  });

});

describe('header badge', () => {
  function renderShell() {
    return render(
      <MemoryRouter initialEntries={['/pos']}>
        <Routes>
          <Route path="/" element={<AppShell />}>
            <Route path="pos" element={<p>pos</p>} />
          </Route>
        </Routes>
      </MemoryRouter>,
    );
  }

  it('follows the list written by another window and opens the panel, which stays reachable once the list is empty', async () => {
    online = false;
    renderShell();
    expect(screen.queryByTestId('attention-badge')).toBeNull();

    // Another tab parks a change: only its storage changes here.
    const other = [{ id: 'e1', kind: 'refused', entry: entry('e1', 'MARK_KOT_PRINTED', { id: 'o1' }), reason: 'Refused.', at: 't' }];
    localStorage.setItem('offline_attention', JSON.stringify(other));
    act(() => window.dispatchEvent(new StorageEvent('storage', { key: 'offline_attention' })));
    const badge = await screen.findByTestId('attention-badge');
    expect(badge).toHaveTextContent('1 Need attention');
    expect(screen.queryByText(/Orders? to Sync/)).toBeNull();

    fireEvent.click(badge);
    fireEvent.click(within(item('e1')).getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
    expect(screen.queryByTestId('attention-badge')).toBeNull();
    expect(await screen.findByText('1 Order to Sync')).toBeInTheDocument();
  });

  it('sends one move for two presses in the same tick', async () => {
    http((r) => (r.method === 'GET' ? { status: 200, data: TABLES } : { status: 200, data: {} }));
    noteNeedsTable(order('o-client', 't-deleted', 2), 'o9', 'The table of this order was deleted.');
    openPanel();

    fireEvent.click(within(item('o9')).getByRole('button', { name: 'Move to table…' }));
    const seven = await screen.findByTestId('attention-table-7');
    const ten = screen.getByTestId('attention-table-10');
    await act(async () => {
      seven.click();
      ten.click();
    });

    expect(await screen.findByText('Nothing needs attention.')).toBeInTheDocument();
    const transfers = stub!.requests.filter((r) => r.method === 'POST');
    expect(transfers.map((r) => [r.path, r.body])).toEqual([['/orders/o9/transfer', { newTableId: 't7' }]]);
  });
});
