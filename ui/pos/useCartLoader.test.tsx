import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../core/store';
import { stubHttp } from '../core/testing/stubHttp';
import type { Order, Table } from '../core/types';
import { useCartLoader } from './useCartLoader';
import type { TableList } from './usePosData';

const tables: TableList = {
  reason: 'open',
  list: [
    { id: 't5', number: '5', status: 'OCCUPIED', currentOrderId: 'o5' },
    { id: 't7', number: '7', status: 'OCCUPIED', currentOrderId: 'o7' },
  ] as Table[],
};
const served = (id: string, dish: string): Order => ({
  id,
  revision: 3,
  items: [{ id: `${id}-l`, menuItemId: dish, menuItem: { name: dish }, price: 10, quantity: 2, kotPrintedQuantity: 0 }],
});

describe('cart of the selected table', () => {
  let stub: ReturnType<typeof stubHttp> | undefined;
  afterEach(() => {
    stub?.restore();
    vi.restoreAllMocks();
  });

  it("switching tables empties the cart and blocks placing until the new table's order has loaded", async () => {
    let releaseSeven: () => void = () => {};
    const sevenAnswered = new Promise<void>((resolve) => (releaseSeven = resolve));
    stub = stubHttp(async (request) => {
      if (request.path === '/orders/o7') await sevenAnswered;
      const id = request.path.split('/').pop()!;
      return { status: 200, data: served(id, id === 'o5' ? 'Tea' : 'Dosa') };
    });
    let cart: CartLine[] = [];
    const deps = {
      restaurantId: 'r1',
      tables,
      setOrder: (lines: CartLine[]) => (cart = lines),
      clearOrder: () => (cart = []),
      resetCoupon: () => {},
      restoreCoupon: () => {},
    };
    const { result, rerender } = renderHook(({ selected }) => useCartLoader({ ...deps, selectedTableId: selected }), {
      initialProps: { selected: 't5' as string | null },
    });
    await waitFor(() => expect(result.current.loaded?.id).toBe('o5'));
    expect(cart.map((l) => l.id)).toEqual(['Tea']);

    rerender({ selected: 't7' });
    expect(result.current).toEqual({ loading: true, loaded: null });
    expect(cart).toEqual([]);

    await act(async () => releaseSeven());
    await waitFor(() => expect(result.current).toMatchObject({ loading: false, loaded: { id: 'o7', revision: 3 } }));
    expect(cart.map((l) => l.id)).toEqual(['Dosa']);
  });

  it('dishes added while the table\'s order loads are kept beside its lines once it lands', async () => {
    let release: () => void = () => {};
    const answered = new Promise<void>((resolve) => (release = resolve));
    stub = stubHttp(async () => {
      await answered;
      return { status: 200, data: served('o7', 'Dosa') };
    });
    let cart: CartLine[] = [];
    const deps = {
      restaurantId: 'r1',
      selectedTableId: 't7',
      tables,
      setOrder: (lines: CartLine[]) => (cart = lines),
      clearOrder: () => (cart = []),
      currentLines: () => cart,
      resetCoupon: () => {},
      restoreCoupon: () => {},
    };
    const { result } = renderHook(() => useCartLoader(deps));
    expect(result.current.loading).toBe(true);
    // The waiter taps two dishes before the order arrives: one the order has, one it has not.
    cart = [
      { id: 'Dosa', name: 'Dosa', price: 10, quantity: 1 },
      { id: 'Lassi', name: 'Lassi', price: 40, quantity: 2 },
    ];
    await act(async () => release());
    await waitFor(() => expect(result.current.loaded?.id).toBe('o7'));
    expect(cart.map((l) => [l.id, l.quantity])).toEqual([
      ['Dosa', 3],
      ['Lassi', 2],
    ]);
  });

  it.each([
    ['an empty table with a cart being built', 't9', 'EMPTY', 0],
    ['an occupied table with its order loaded', 't5', 'OCCUPIED', 1],
  ])("a background refresh that leaves %s as it was keeps the cart and reads nothing", async (_, selected, state, reads) => {
    stub = stubHttp(async () => ({ status: 200, data: served('o5', 'Tea') }));
    const list = [...tables.list, { id: 't9', number: '9', status: 'EMPTY' } as Table];
    let cart: CartLine[] = [];
    const deps = {
      restaurantId: 'r1',
      selectedTableId: selected,
      setOrder: (lines: CartLine[]) => (cart = lines),
      clearOrder: () => (cart = []),
      resetCoupon: () => {},
      restoreCoupon: () => {},
    };
    const { result, rerender } = renderHook(({ shown }) => useCartLoader({ ...deps, tables: shown }), {
      initialProps: { shown: { reason: 'open', list } as TableList },
    });
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(list.find((t) => t.id === selected)?.status).toBe(state);
    cart = [...cart, { id: 'Chai', name: 'Chai', price: 15, quantity: 1 }];
    rerender({ shown: { reason: 'refresh', list: list.map((t) => ({ ...t })) } });
    await act(async () => {});
    expect(cart.map((l) => l.id)).toContain('Chai');
    expect(stub.requests).toHaveLength(reads);
  });

  it("a list changed by a placed order shows the service's answer in the cart without reading the order again", async () => {
    stub = stubHttp(async () => ({ status: 200, data: served('o5', 'Tea') }));
    let cart: CartLine[] = [];
    const deps = {
      restaurantId: 'r1',
      selectedTableId: 't7',
      tables: { ...tables, reason: 'operation', answered: served('o7', 'Dosa') } as TableList,
      setOrder: (lines: CartLine[]) => (cart = lines),
      clearOrder: () => (cart = []),
      resetCoupon: () => {},
      restoreCoupon: () => {},
    };
    const { result } = renderHook(() => useCartLoader(deps));
    await waitFor(() => expect(result.current).toMatchObject({ loading: false, loaded: { id: 'o7', revision: 3 } }));
    expect(cart.map((l) => l.id)).toEqual(['Dosa']);
    expect(stub.requests).toEqual([]);
  });
});
