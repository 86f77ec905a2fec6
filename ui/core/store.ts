import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import type { MenuItem, User } from './types';
import { TOKEN_KEY } from './storageKeys';

/**
 * One line of the POS cart, keyed by the menu item's `id`. Added from the catalogue it is a copy of the
 * MenuItem with `quantity`; rebuilt from a stored order it holds `category` as the category's name.
 */
export interface CartLine {
  id: string;
  name: string;
  price: number;
  quantity: number;
  category?: string | MenuItem['category'];
  image?: string;
  [extra: string]: unknown;
}

export interface POSState {
  currentOrder: CartLine[];
  user: User | null;
  localOrdersPath: string | null;
}

export interface POSActions {
  setUser: (user: User | null) => void;
  setLocalOrdersPath: (path: string | null) => void;
  /** Adds one of the item: grows its line by 1, or appends a copy with quantity 1. */
  addToOrder: (item: Omit<CartLine, 'quantity'> & { quantity?: number }) => void;
  /** Changes one line's quantity by delta, then drops every line at 0 or below. */
  updateQuantity: (id: string, delta: number) => void;
  clearOrder: () => void;
  setOrder: (lines: CartLine[]) => void;
  /** Ends the session: removes the token, clears user and cart, keeps the log folder. */
  logout: () => void;
}

export type POSStore = POSState & POSActions;

export const STORE_KEY = 'pos-storage';

export const initialPOSState: POSState = { currentOrder: [], user: null, localOrdersPath: null };

export const usePOSStore = create<POSStore>()(
  persist(
    (set) => ({
      ...initialPOSState,
      setUser: (user) => set({ user }),
      setLocalOrdersPath: (localOrdersPath) => set({ localOrdersPath }),
      addToOrder: (item) =>
        set((state) => {
          const found = state.currentOrder.some((line) => line.id === item.id);
          if (found) {
            return {
              currentOrder: state.currentOrder.map((line) =>
                line.id === item.id ? { ...line, quantity: line.quantity + 1 } : line,
              ),
            };
          }
          return { currentOrder: [...state.currentOrder, { ...item, quantity: 1 } as CartLine] };
        }),
      updateQuantity: (id, delta) =>
        set((state) => ({
          currentOrder: state.currentOrder
            .map((line) => (line.id === id ? { ...line, quantity: line.quantity + delta } : line))
            .filter((line) => line.quantity > 0),
        })),
      clearOrder: () => set({ currentOrder: [] }),
      setOrder: (lines) => set({ currentOrder: [...lines] }),
      logout: () => {
        localStorage.removeItem(TOKEN_KEY);
        set({ user: null, currentOrder: [] });
      },
    }),
    {
      name: STORE_KEY,
      version: 0,
      // localStorage is synchronous, so the saved user is in place before the first screen renders.
      storage: createJSONStorage(() => localStorage),
      partialize: (state): POSState => ({
        currentOrder: state.currentOrder,
        user: state.user,
        localOrdersPath: state.localOrdersPath,
      }),
    },
  ),
);
