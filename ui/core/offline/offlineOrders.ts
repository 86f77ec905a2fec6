// The offline order store "offline_orders_queue": whole orders placed or changed while offline.
import { OFFLINE_ORDERS_KEY } from '../storageKeys';
import type { Order } from '../types';
import { readJsonArray, writeJsonArray } from './storage';

/** All stored offline orders (absent store reads as empty). */
export function readOfflineOrders(): Order[] {
  return readJsonArray<Order>(OFFLINE_ORDERS_KEY);
}

/** Replaces the whole offline order store. */
export function writeOfflineOrders(orders: Order[]): void {
  writeJsonArray(OFFLINE_ORDERS_KEY, orders);
}

/** The stored offline order with this id, or undefined. */
export function findOfflineOrder(id: string): Order | undefined {
  return readOfflineOrders().find((order) => order.id === id);
}

/** Stores an order: replaces the one with the same id in place, or appends it. */
export function saveOfflineOrder(order: Order): void {
  const orders = readOfflineOrders();
  const at = orders.findIndex((stored) => stored.id === order.id);
  if (at >= 0) orders[at] = order;
  else orders.push(order);
  writeOfflineOrders(orders);
}

/** Rewrites the stored order with this id through `change`; answers the new order, or undefined when absent. */
export function updateOfflineOrder(id: string, change: (order: Order) => Order): Order | undefined {
  const orders = readOfflineOrders();
  const at = orders.findIndex((stored) => stored.id === id);
  if (at < 0) return undefined;
  orders[at] = change(orders[at]);
  writeOfflineOrders(orders);
  return orders[at];
}

/** Removes every stored order whose id is one of the given ids. */
export function removeOfflineOrders(...ids: (string | undefined)[]): void {
  const drop = new Set(ids.filter((id): id is string => typeof id === 'string'));
  const orders = readOfflineOrders();
  const kept = orders.filter((order) => !drop.has(order.id));
  if (kept.length !== orders.length) writeOfflineOrders(kept);
}

/**
 * Drops this restaurant's copies that the service already holds (`synced`) of orders no longer open there
 * (paid or deleted on any terminal), given every open order the service listed. A copy whose changes wait
 * here is never synced, so it stays.
 */
export function dropClosedCopies(restaurantId: string, openOrders: readonly { id: string }[]): void {
  const open = new Set(openOrders.map((order) => order.id));
  const orders = readOfflineOrders();
  const kept = orders.filter((order) => !(order.synced === true && order.restaurantId === restaurantId && !open.has(order.id)));
  if (kept.length !== orders.length) writeOfflineOrders(kept);
}
