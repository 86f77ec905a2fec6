// What an order operation changes on the POS screen once the service has answered: the answer is applied to
// the table list and the open-orders cache, nothing else is read again before the result shows, and a
// preview opens from what the screen already holds.
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readCacheList, writeCache } from '../core/offline';
import { stubHttp, type StubHandler } from '../core/testing/stubHttp';
import type { Order, Table } from '../core/types';
import { openPreview, placeOrder } from './orderPlacement';
import type { PosContext, PosSnapshot, PreviewOrder } from './posContext';
import { completeOrder, transferTable } from './posOrderActions';
import { priceCart } from './pricing';
import { usePosData } from './usePosData';

const EMPTY: Table = { id: 't1', number: '1', status: 'EMPTY' } as Table;
const OCCUPIED: Table = { id: 't1', number: '1', status: 'OCCUPIED', currentOrderId: 'o1' } as Table;
const OTHER: Table = { id: 't2', number: '2', status: 'EMPTY' } as Table;
const order = (status: string, quantity = 2): Order =>
  ({ id: 'o1', status, revision: 1, tableId: 't1', items: [{ id: 'l1', menuItemId: 'm1', menuItem: { name: 'Tea' }, price: 20, quantity }] }) as Order;

let stub: ReturnType<typeof stubHttp> | undefined;
beforeEach(() => {
  localStorage.clear();
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  vi.spyOn(window, 'alert').mockImplementation(() => {});
});
afterEach(() => {
  stub?.restore();
  vi.restoreAllMocks();
});

const CART = [{ id: 'm1', name: 'Tea', price: 20, quantity: 2 }];

function posContext(selected: Table, loadedOrder: Order | null = null) {
  let tables: Table[] = [selected, OTHER];
  let previewOrder: PreviewOrder | null = null;
  const snapshot = (): PosSnapshot => ({
    user: { id: 'u1', name: 'Asha', role: 'STAFF' },
    restaurantId: 'r1',
    restaurant: null,
    gstRate: 5,
    tables,
    selectedTable: tables.find((t) => t.id === selected.id) ?? null,
    cart: CART,
    appliedCoupon: '',
    figures: priceCart(CART, 0, 5, 'NONE'),
    previewOrder,
    previewMode: 'bill',
    localOrdersPath: null,
    loadedOrder,
    cartLoading: false,
  });
  const ctx = {
    now: snapshot,
    setPreviewOrder: vi.fn((change: PreviewOrder | null | ((current: PreviewOrder | null) => PreviewOrder | null)) => {
      previewOrder = typeof change === 'function' ? change(previewOrder) : change;
    }),
    setPreviewMode: vi.fn(),
    setPreviewOpen: vi.fn(),
    setOccupiedOpen: vi.fn(),
    setTransferOpen: vi.fn(),
    setPaymentOpen: vi.fn(),
    setPickerOpen: vi.fn(),
    selectTable: vi.fn(),
    replaceTablesOffline: vi.fn(),
    replaceTables: vi.fn((list: Table[]) => (tables = list)),
    refreshTables: vi.fn(async () => {}),
    reload: vi.fn(async () => {}),
    clearCart: vi.fn(),
    resetCoupon: vi.fn(),
  } satisfies PosContext;
  return { ctx, preview: () => previewOrder, tables: () => tables };
}

const status = (tables: Table[]) => tables.map((t) => `${t.number}:${t.status}:${t.currentOrderId ?? ''}`);

describe('an answered operation', () => {
  it.each([
    {
      name: 'placing an order',
      selected: EMPTY,
      run: (ctx: PosContext) => placeOrder(ctx),
      serve: ((r) => (r.path === '/orders' || r.path === '/orders/o1' ? { status: 200, data: order('PENDING') } : { status: 404 })) as StubHandler,
      calls: ['POST /orders', 'GET /orders/o1'],
      tables: ['1:OCCUPIED:o1', '2:EMPTY:'],
      open: ['o1'],
    },
    {
      name: 'a cash payment',
      selected: OCCUPIED,
      run: (ctx: PosContext) => completeOrder(ctx, 'CASH', 'table'),
      serve: ((r) => (r.path === '/orders/o1/complete-payment' ? { status: 200, data: order('COMPLETED') } : { status: 404 })) as StubHandler,
      calls: ['POST /orders/o1/complete-payment'],
      tables: ['1:EMPTY:', '2:EMPTY:'],
      open: [],
    },
    {
      name: 'a move to another table',
      selected: OCCUPIED,
      run: (ctx: PosContext) => transferTable(ctx, 't2'),
      serve: ((r) => (r.path === '/orders/o1/transfer' ? { status: 200, data: {} } : { status: 404 })) as StubHandler,
      calls: ['POST /orders/o1/transfer'],
      tables: ['1:EMPTY:', '2:OCCUPIED:o1'],
      open: ['o1'],
    },
  ])('$name: only its own request before the result shows, the answer applied to the tables and open orders', async (c) => {
    writeCache('active_orders', 'r1', [order('PENDING', 1)]);
    stub = stubHttp(c.serve);
    const { ctx, tables } = posContext(c.selected);
    await c.run(ctx);
    expect(stub.requests.map((r) => `${r.method} ${r.path}`)).toEqual(c.calls);
    expect(ctx.reload).not.toHaveBeenCalled();
    expect(status(tables())).toEqual(c.tables);
    expect(readCacheList<Order>('active_orders', 'r1').map((o) => o.id)).toEqual(c.open);
    expect(window.alert).not.toHaveBeenCalledWith(expect.stringMatching(/^Failed/));
    if (c.name !== 'a move to another table') expect(ctx.setPreviewOpen).toHaveBeenCalledWith(true);
  });

  it("the bill preview opens from the order on screen, and takes the service's figures when they come", async () => {
    let answer: () => void = () => {};
    const answered = new Promise<void>((resolve) => (answer = resolve));
    stub = stubHttp(async () => {
      await answered;
      return { status: 200, data: order('PENDING', 3) };
    });
    const { ctx, preview } = posContext(OCCUPIED, order('PENDING', 2));
    const opening = openPreview(ctx, 'bill');
    await waitFor(() => expect(ctx.setPreviewOpen).toHaveBeenCalledWith(true));
    expect(preview()?.items?.[0].quantity).toBe(2);
    answer();
    await opening;
    expect(preview()?.items?.[0].quantity).toBe(3);
    expect(preview()).toMatchObject({ id: 'o1', tableName: '1', isDraft: true });
  });
});

describe('the screen data', () => {
  it('asks for the four lists together, and keeps a table list it changed over an older answer', async () => {
    const held: (() => void)[] = [];
    stub = stubHttp(async (request) => {
      if (!/^\/(restaurants|categories|menu-items|tables)/.test(request.path)) return { status: 200, data: [] };
      await new Promise<void>((resolve) => held.push(resolve));
      if (request.path.startsWith('/tables')) return { status: 200, data: [EMPTY, OTHER] };
      return { status: 200, data: request.path.startsWith('/restaurants') ? { id: 'r1' } : [] };
    });
    const { result } = renderHook(() => usePosData('r1', 'All'));
    // Asked one after another, only the first would be out while it waits.
    await waitFor(() => expect(held).toHaveLength(4));
    act(() => result.current.replaceTables([OCCUPIED, OTHER]));
    await act(async () => held.forEach((release) => release()));
    await waitFor(() => expect(result.current.restaurant).toEqual({ id: 'r1' }));
    expect(status(result.current.tables.list)).toEqual(['1:OCCUPIED:o1', '2:EMPTY:']);
    expect(status(readCacheList<Table>('tables', 'r1'))).toEqual(['1:OCCUPIED:o1', '2:EMPTY:']);
  });
});
