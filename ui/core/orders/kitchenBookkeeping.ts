// Which part of each line the kitchen has already seen, for orders rebuilt on this terminal offline.
import { readQuantity } from '../readers';
import type { Order, OrderItem } from '../types';

export interface CartKey {
  id: string;
  name?: string;
  quantity: number;
}

type LooseLine = OrderItem & { menuItem?: { id?: string } | null };

/**
 * The previous line that stands for this cart line: same menu item id, same line id, same nested
 * menu item id, or same name; the first match wins.
 */
export function findPreviousLine(cartLine: CartKey, previous: readonly OrderItem[] | undefined): OrderItem | undefined {
  return (previous ?? []).find((raw) => {
    const line = raw as LooseLine;
    return (
      line.menuItemId === cartLine.id ||
      line.id === cartLine.id ||
      (line.menuItem?.id !== undefined && line.menuItem.id === cartLine.id) ||
      (cartLine.name !== undefined && line.name === cartLine.name)
    );
  });
}

/** Printed count carried over to the new line: the previous count, never above the new quantity. */
export function carriedKotPrinted(cartLine: CartKey, previous: readonly OrderItem[] | undefined): number {
  const match = findPreviousLine(cartLine, previous);
  const printed = match ? readQuantity(match.kotPrintedQuantity) : 0;
  return Math.max(0, Math.min(printed, cartLine.quantity));
}

/** Quantity still owed to the kitchen for one line. */
export function owedToKitchen(line: Pick<OrderItem, 'quantity' | 'kotPrintedQuantity'>): number {
  return readQuantity(line.quantity) - readQuantity(line.kotPrintedQuantity);
}

/** Every line marked as printed in full. */
export function markAllPrinted<O extends Order>(order: O): O {
  return {
    ...order,
    items: (order.items ?? []).map((line) => ({ ...line, kotPrintedQuantity: readQuantity(line.quantity) })),
  };
}
