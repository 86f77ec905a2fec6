import { beforeEach, describe, expect, it, vi } from 'vitest';

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
});

async function freshStore() {
  return (await import('./store')).usePOSStore;
}

const paneer = { id: 'm1', name: 'Paneer Tikka', price: 220, image: '🧀' };
const dal = { id: 'm2', name: 'Dal Makhani', price: 260 };

describe('usePOSStore actions', () => {
  it('adds lines by id, grows quantities, and drops lines that reach zero', async () => {
    const store = await freshStore();
    const s = () => store.getState();
    s().addToOrder(paneer);
    s().addToOrder(dal);
    s().addToOrder(paneer);
    expect(s().currentOrder).toEqual([
      { ...paneer, quantity: 2 },
      { ...dal, quantity: 1 },
    ]);
    s().updateQuantity('m2', -1);
    expect(s().currentOrder).toEqual([{ ...paneer, quantity: 2 }]);
    s().updateQuantity('m1', 3);
    expect(s().currentOrder[0].quantity).toBe(5);
    s().updateQuantity('m1', -9);
    expect(s().currentOrder).toEqual([]);
  });

  it('setOrder keeps the given order of lines and clearOrder empties the cart', async () => {
    const store = await freshStore();
    const lines = [
      { ...dal, quantity: 2 },
      { ...paneer, quantity: 1 },
    ];
    store.getState().setOrder(lines);
    expect(store.getState().currentOrder.map((l) => l.id)).toEqual(['m2', 'm1']);
    store.getState().clearOrder();
    expect(store.getState().currentOrder).toEqual([]);
  });

  it('logout removes the token, clears user and cart, keeps the log folder, and persists that', async () => {
    const store = await freshStore();
    localStorage.setItem('token', 'abc');
    store.getState().setUser({ id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' });
    store.getState().setLocalOrdersPath('/srv/orders');
    store.getState().addToOrder(paneer);
    store.getState().logout();
    expect(localStorage.getItem('token')).toBeNull();
    expect(JSON.parse(localStorage.getItem('pos-storage')!)).toEqual({
      state: { currentOrder: [], user: null, localOrdersPath: '/srv/orders' },
      version: 0,
    });
  });
});

describe('usePOSStore persistence', () => {
  it('writes the three data fields under "pos-storage" with version 0 after every change', async () => {
    const store = await freshStore();
    store.getState().setUser({ id: 'u1', name: 'Asha', role: 'STAFF' });
    expect(JSON.parse(localStorage.getItem('pos-storage')!)).toEqual({
      state: { currentOrder: [], user: { id: 'u1', name: 'Asha', role: 'STAFF' }, localOrdersPath: null },
      version: 0,
    });
  });

  it('restores synchronously at creation, merging saved fields over the initial state', async () => {
    localStorage.setItem(
      'pos-storage',
      JSON.stringify({ state: { user: { id: 'u9', role: 'ADMIN' } }, version: 0 }),
    );
    const store = await freshStore();
    // No await between creation and reading: the guard sees the user on the first screen.
    expect(store.getState().user).toEqual({ id: 'u9', role: 'ADMIN' });
    expect(store.getState().currentOrder).toEqual([]);
    expect(store.getState().localOrdersPath).toBeNull();
  });

  it('ignores a saved state of another version', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('pos-storage', JSON.stringify({ state: { user: { id: 'u9' } }, version: 3 }));
    const store = await freshStore();
    expect(store.getState().user).toBeNull();
    error.mockRestore();
  });
});
