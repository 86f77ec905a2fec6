// Rebuilding the cart from a stored order, and the coupon that order carried.
import { readMoney, readQuantity } from '../core/readers';
import type { CartLine } from '../core/store';
import type { Order, OrderItem } from '../core/types';

const NO_IMAGE = '🍽️';

type LooseLine = OrderItem & {
  menuItem?: { id?: string; name?: string; category?: { name?: string } | null; image?: string } | null;
  category?: unknown;
  image?: unknown;
};

const text = (value: unknown): string | undefined =>
  value === undefined || value === null || value === '' ? undefined : String(value);

/** Cart lines from an order as the service answers it (nested `menuItem`). */
export function cartFromServiceOrder(order: Order): CartLine[] {
  return (order.items ?? []).map((raw) => {
    const line = raw as LooseLine;
    return {
      id: String(line.menuItemId),
      name: text(line.menuItem?.name) ?? text(line.menuItemName) ?? '',
      price: readMoney(line.price),
      quantity: readQuantity(line.quantity),
      category: text(line.menuItem?.category?.name) ?? '',
      image: text(line.menuItem?.image) ?? NO_IMAGE,
    };
  });
}

/** Cart lines from an order kept on this terminal (offline store or active-orders cache). */
export function cartFromStoredOrder(order: Order): CartLine[] {
  return (order.items ?? []).map((raw) => {
    const line = raw as LooseLine;
    return {
      id: String(line.menuItemId ?? line.id),
      name: text(line.menuItem?.name) ?? text(line.menu_item?.name) ?? text(line.name) ?? '',
      price: readMoney(line.price),
      quantity: readQuantity(line.quantity),
      category: typeof line.category === 'string' && line.category !== '' ? line.category : '',
      image: text(line.image) ?? NO_IMAGE,
    };
  });
}

export interface CouponState {
  /** What the coupon box shows. */
  input: string;
  /** The code in force; empty when none. */
  appliedCode: string;
  /** Percent of the applied coupon. */
  percent: number;
}

export const NO_COUPON: CouponState = { input: '', appliedCode: '', percent: 0 };

/**
 * The coupon of a loaded order: its code, and the percent recovered as discount / subtotal × 100
 * (0 when the subtotal is not above 0). No code: no coupon.
 */
export function couponFromOrder(order: Order): CouponState {
  if (!order.couponCode) return NO_COUPON;
  const subtotal = readMoney(order.totalAmount ?? order.total_amount);
  const discount = readMoney(order.discountAmount ?? order.discount_amount);
  const percent = subtotal > 0 ? (discount / subtotal) * 100 : 0;
  return { input: order.couponCode, appliedCode: order.couponCode, percent };
}
