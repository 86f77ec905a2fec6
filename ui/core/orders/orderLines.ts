// Order lines as quantities per menu item: what a change did relative to the version it was made on, and
// that change applied onto a newer version of the same order (another terminal's, or the service's).
import { readMoney, readQuantity } from '../readers';
import type { OrderBase, OrderItem, OrderLinePayload } from '../types';

/** The menu item a stored or served line stands for. */
export function lineMenuItemId(line: Partial<OrderItem>): string {
  const nested = (line.menuItem as { id?: unknown } | null | undefined)?.id;
  return String(line.menuItemId ?? nested ?? line.id ?? '');
}

/** A line's display name: the nested menu item's, else the line's own. */
export function lineName(line: Partial<OrderItem>): string | undefined {
  return line.menuItem?.name ?? line.menu_item?.name ?? line.name ?? line.menuItemName ?? undefined;
}

/** Total quantity per menu item, in first-seen order. */
export function quantitiesByItem(lines: readonly { menuItemId: string; quantity: number | string }[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const line of lines) out.set(line.menuItemId, (out.get(line.menuItemId) ?? 0) + readQuantity(line.quantity));
  return out;
}

/** The base of a change made on `order` (null: a new order, nothing on the service yet). */
export function baseOf(order: { revision?: number; items?: OrderItem[] } | null | undefined): OrderBase {
  if (!order) return { revision: 0, items: [] };
  return {
    revision: typeof order.revision === 'number' ? order.revision : null,
    items: (order.items ?? []).map((line) => ({ menuItemId: lineMenuItemId(line), quantity: readQuantity(line.quantity) })),
  };
}

/**
 * `mine` (lines made on `base`) applied onto `current`: per menu item, the quantity I added or removed
 * relative to my base is added to or removed from the current quantity (never below 0). Current lines keep
 * their order and price; items only I added follow in my order.
 */
export function mergeOrderChange(
  base: readonly { menuItemId: string; quantity: number }[],
  mine: readonly OrderLinePayload[],
  current: readonly OrderItem[],
): OrderLinePayload[] {
  const before = quantitiesByItem(base);
  const after = quantitiesByItem(mine);
  const delta = new Map<string, number>();
  for (const id of new Set([...before.keys(), ...after.keys()])) {
    const change = (after.get(id) ?? 0) - (before.get(id) ?? 0);
    if (change !== 0) delta.set(id, change);
  }
  const merged: OrderLinePayload[] = [];
  const seen = new Set<string>();
  for (const line of current) {
    const id = lineMenuItemId(line);
    if (seen.has(id)) continue;
    seen.add(id);
    const quantity = Math.max(0, currentQuantity(current, id) + (delta.get(id) ?? 0));
    if (quantity > 0) merged.push(withName({ menuItemId: id, quantity, price: readMoney(line.price) }, lineName(line)));
  }
  for (const line of mine) {
    if (seen.has(line.menuItemId)) continue;
    seen.add(line.menuItemId);
    const quantity = delta.get(line.menuItemId) ?? 0;
    if (quantity > 0) merged.push({ ...line, quantity });
  }
  return merged;
}

function currentQuantity(current: readonly OrderItem[], menuItemId: string): number {
  return current.reduce((sum, line) => sum + (lineMenuItemId(line) === menuItemId ? readQuantity(line.quantity) : 0), 0);
}

function withName(line: OrderLinePayload, name: string | undefined): OrderLinePayload {
  return name === undefined ? line : { ...line, name };
}

/** What a kitchen ticket of this order covers: every line's whole quantity, per menu item. */
export function printedQuantities(order: { items?: OrderItem[] }): { menuItemId: string; quantity: number }[] {
  return [...quantitiesByItem((order.items ?? []).map((line) => ({ menuItemId: lineMenuItemId(line), quantity: line.quantity })))].map(
    ([menuItemId, quantity]) => ({ menuItemId, quantity }),
  );
}

/**
 * How many dishes the kitchen already has of `order` that `lines` no longer hold: a change to `lines` voids
 * them (it needs a reason). Without lines, the whole order goes.
 */
export function dishesTakenOff(
  order: { items?: OrderItem[] } | null | undefined,
  lines: readonly { menuItemId: string; quantity: number | string }[] = [],
): number {
  if (!order) return 0;
  const kept = quantitiesByItem(lines);
  return printedCounts(order).reduce((sum, { menuItemId, quantity }) => sum + Math.max(0, quantity - (kept.get(menuItemId) ?? 0)), 0);
}

/** The lines of `order` whose dishes the kitchen has and `lines` no longer hold, each with the quantity taken off. */
export function linesTakenOff(
  order: { items?: OrderItem[] } | null | undefined,
  lines: readonly { menuItemId: string; quantity: number | string }[] = [],
): OrderItem[] {
  const kept = quantitiesByItem(lines);
  const out: OrderItem[] = [];
  for (const line of order?.items ?? []) {
    const id = lineMenuItemId(line);
    const printed = readQuantity(line.kotPrintedQuantity);
    const stays = Math.min(printed, kept.get(id) ?? 0);
    kept.set(id, (kept.get(id) ?? 0) - stays);
    if (printed > stays) out.push({ ...line, quantity: printed - stays, kotPrintedQuantity: 0 });
  }
  return out;
}

/** What the kitchen has printed of each menu item of the order. */
export function printedCounts(order: { items?: OrderItem[] }): { menuItemId: string; quantity: number }[] {
  return [
    ...quantitiesByItem((order.items ?? []).map((line) => ({ menuItemId: lineMenuItemId(line), quantity: readQuantity(line.kotPrintedQuantity) }))),
  ].map(([menuItemId, quantity]) => ({ menuItemId, quantity }));
}
