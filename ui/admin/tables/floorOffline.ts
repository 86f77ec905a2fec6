// Tables added and deleted offline from the floor screen: caches first, then the queue (which announces
// the change). The order operations of the floor are the terminal's one order lifecycle (core/orders).
import { newId } from '../../core/ids';
import { enqueueCreateTable, enqueueDeleteTable, writeCache } from '../../core/offline';
import type { Table } from '../../core/types';

export function addTableOffline(
  tables: Table[],
  number: string,
  capacity: number,
  restaurantId: string,
  now: Date = new Date(),
): Table[] {
  const id = newId();
  const stamp = now.toISOString();
  const table: Table = {
    id,
    number,
    capacity,
    restaurantId,
    status: 'EMPTY',
    currentOrderId: null,
    createdAt: stamp,
    updatedAt: stamp,
  };
  const next = [...tables, table];
  writeCache('tables', restaurantId, next);
  enqueueCreateTable({ id, number, capacity, restaurantId, status: 'EMPTY' });
  return next;
}

/** Removes the table; a table created offline only loses its queued create. */
export function deleteTableOffline(tables: Table[], tableId: string, restaurantId: string): Table[] {
  const next = tables.filter((table) => table.id !== tableId);
  writeCache('tables', restaurantId, next);
  enqueueDeleteTable({ id: tableId });
  return next;
}
