// Dishes the kitchen already has leave an order only with a reason, asked here and sent with the change.
import { dishesTakenOff } from '../core/orders/orderLines';
import type { CartLine } from '../core/store';
import type { OrderItem } from '../core/types';

export const VOID_TEXT = {
  ask: (dishes: number) =>
    `${dishes === 1 ? '1 dish was' : `${dishes} dishes were`} already sent to the kitchen. Why are they being removed?`,
  tooShort: 'Removing dishes the kitchen already has needs a reason of at least 3 characters. Nothing was changed.',
} as const;

const MIN_REASON_CHARS = 3;
const MAX_REASON_CHARS = 200;

/** The reason typed, trimmed; null when nothing usable was given (cancelled, or too short: told). */
export function askVoidReason(dishes: number): string | null {
  const typed = window.prompt(VOID_TEXT.ask(dishes));
  if (typed === null) return null;
  const reason = typed.trim().slice(0, MAX_REASON_CHARS);
  if ([...reason].length < MIN_REASON_CHARS) {
    window.alert(VOID_TEXT.tooShort);
    return null;
  }
  return reason;
}

/** The cart as order lines. */
export const cartLines = (cart: readonly CartLine[]) => cart.map((line) => ({ menuItemId: line.id, quantity: line.quantity }));

/** Dishes of `order` the kitchen has that the cart no longer holds. */
export function dishesTheCartTakesOff(order: { items?: OrderItem[] } | null | undefined, cart: readonly CartLine[]): number {
  return dishesTakenOff(order, cartLines(cart));
}

/**
 * The reason a change needs: none needed (undefined), asked and given (the text), or not given (null: the
 * change must not go).
 */
export function reasonFor(dishes: number): string | undefined | null {
  return dishes > 0 ? askVoidReason(dishes) : undefined;
}
