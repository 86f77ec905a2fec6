import { act, cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writeOfflineOrders } from '../offline/offlineOrders';
import { readQueue, writeQueue } from '../offline/queue';
import { usePOSStore } from '../store';
import { stubHttp } from '../testing/stubHttp';
import { AppShell } from './AppShell';
import { storedEntry } from '../testing/storedEntry';

let stub: ReturnType<typeof stubHttp> | undefined;
let online = true;

beforeEach(() => {
  localStorage.clear();
  online = true;
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  localStorage.setItem('token', 'tok');
  usePOSStore.setState({ user: { id: 'u1', name: 'Ravi', role: 'STAFF', restaurantId: 'r1' } });
});
afterEach(() => {
  cleanup();
  stub?.restore();
  stub = undefined;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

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

const entry = (id: string) => storedEntry(id, 'MARK_KOT_PRINTED', { id: `o-${id}` }, { timestamp: 't' });

describe('shell connectivity', () => {
  it('offline with three entries: "Offline Mode" and a disabled "3 Orders to Sync"; back online a pass starts by itself', async () => {
    online = false;
    writeQueue([entry('a'), entry('b'), entry('c')]);
    stub = stubHttp(() => ({ status: 200 }));
    renderShell();
    expect(screen.getByText('Offline Mode')).toBeInTheDocument();
    expect(screen.queryByText('Live Now')).toBeNull();
    const button = screen.getByRole('button', { name: '3 Orders to Sync' });
    expect(button).toBeDisabled();

    online = true;
    await act(async () => {
      window.dispatchEvent(new Event('online'));
    });
    expect(await screen.findByText('Online Mode')).toBeInTheDocument();
    await vi.waitFor(() => expect(readQueue()).toEqual([]));
    expect(stub.requests.map((r) => r.path)).toEqual(['/orders/o-a/kot-printed', '/orders/o-b/kot-printed', '/orders/o-c/kot-printed']);
    await vi.waitFor(() => expect(screen.queryByText(/Orders? to Sync/)).toBeNull());
  });

  it('recounts on "offline-order-queued", on storage events and every 4000 ms', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
    // The pass a queued change starts meets an unavailable service and leaves the queue (and its count) alone.
    stub = stubHttp(() => ({ status: 503 }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const entry = (id: string) => storedEntry(id, 'MARK_KOT_PRINTED', { id: `o-${id}` }, { timestamp: 't', sent: true, changeId: id });
    renderShell();
    expect(screen.queryByText(/Orders? to Sync/)).toBeNull();
    writeQueue([entry('a')]);
    await act(async () => {
      window.dispatchEvent(new Event('offline-order-queued'));
    });
    expect(screen.getByRole('button', { name: '1 Order to Sync' })).toBeEnabled();
    writeQueue([entry('a'), entry('b')]);
    await act(async () => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'offline_sync_queue' }));
    });
    expect(screen.getByText('2 Orders to Sync')).toBeInTheDocument();
    writeQueue([entry('a'), entry('b'), entry('c')]);
    await act(async () => {
      vi.advanceTimersByTime(3999);
    });
    expect(screen.getByText('2 Orders to Sync')).toBeInTheDocument();
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByText('3 Orders to Sync')).toBeInTheDocument();
  });

  it('a pass starts by itself at start-up and when a change is queued while online; the sync button runs one too', async () => {
    writeQueue([entry('a')]);
    stub = stubHttp(() => ({ status: 503 }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderShell();
    await vi.waitFor(() => expect(stub!.requests).toHaveLength(1));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '1 Order to Sync' })).toBeEnabled());
    await act(async () => {
      screen.getByRole('button', { name: '1 Order to Sync' }).click();
    });
    await vi.waitFor(() => expect(stub!.requests).toHaveLength(2));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '1 Order to Sync' })).toBeEnabled());
    act(() => {
      window.dispatchEvent(new Event('offline-order-queued'));
    });
    await vi.waitFor(() => expect(stub!.requests).toHaveLength(3));
    expect(readQueue()).toHaveLength(1);
  });

  it("counts only the signed-in restaurant's changes, also after a pass and once another restaurant signs in", async () => {
    const of = (id: string, restaurantId: string) =>
      storedEntry(id, 'MARK_KOT_PRINTED', { id: `o-${id}` }, { timestamp: 't', owner: { restaurantId } });
    writeQueue([of('a', 'r1'), of('b', 'r2'), of('c', 'r2'), entry('d')]);
    // The service answers the first change and then is unavailable: the pass ends with three left.
    let answered = 0;
    stub = stubHttp(() => ({ status: answered++ === 0 ? 200 : 503 }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderShell();
    // Its own change and one made before changes had owners; another restaurant's two are not its to sync.
    await vi.waitFor(() => expect(readQueue()).toHaveLength(3));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '1 Order to Sync' })).toBeEnabled());
    act(() => {
      usePOSStore.setState({ user: { id: 'u2', name: 'Asha', role: 'STAFF', restaurantId: 'r2' } });
    });
    await vi.waitFor(() => expect(screen.getByText('3 Orders to Sync')).toBeInTheDocument());
  });

  it('re-queues the offline order store when it starts', async () => {
    writeOfflineOrders([{ id: 'o1', restaurantId: 'r1', tableId: 't1', items: [], couponCode: null, status: 'PENDING' }]);
    renderShell();
    expect(readQueue().map((e) => e.type)).toEqual(['CREATE_ORDER']);
    expect(screen.getByText('1 Order to Sync')).toBeInTheDocument();
  });
});
