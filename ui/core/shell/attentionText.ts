// One-line descriptions of the changes waiting under "Needs attention", and the tables one can move to.
import type { AttentionItem } from '../offline/attention';
import { sortTablesByNumber } from '../tableOrder';
import type { Category, Coupon, MenuItem, Table } from '../types';

/** The cached lists a description takes its names from. */
export interface Names {
  tables: Table[];
  categories: Category[];
  menuItems: MenuItem[];
  coupons: Coupon[];
}

const lines = (items: unknown) => {
  const count = Array.isArray(items) ? items.length : 0;
  return `${count} ${count === 1 ? 'line' : 'lines'}`;
};

const named = <T extends { id: string }>(list: T[], id: unknown, label: (record: T) => unknown, prefix: string, quote = true) => {
  const record = list.find((candidate) => candidate.id === id);
  const name = record ? label(record) : undefined;
  if (name === undefined || name === null || name === '') return prefix;
  return quote ? `${prefix} "${name}"` : `${prefix} ${name}`;
};

/** What the parked change does, in a few words. */
export function describeChange(item: AttentionItem, names: Names): string {
  const { entry } = item;
  if (item.kind === 'needs-table') return `Order with no table — ${lines('items' in entry.payload ? entry.payload.items : undefined)}`;
  switch (entry.type) {
    case 'CREATE_ORDER': {
      const table = names.tables.find((candidate) => candidate.id === entry.payload.tableId);
      return `Order for ${table ? `table ${table.number}` : 'a table'} — ${lines(entry.payload.items)}`;
    }
    case 'COMPLETE_PAYMENT':
      return 'Payment of an order';
    case 'DELETE_ORDER':
      return 'Delete an order';
    case 'MARK_KOT_PRINTED':
      return 'Kitchen ticket mark';
    case 'CREATE_TABLE':
      return `New table ${entry.payload.number ?? ''}`.trim();
    case 'DELETE_TABLE':
      return named(names.tables, entry.payload.id, (table) => table.number, 'Delete table', false);
    case 'CREATE_CATEGORY':
      return entry.payload.name ? `New category "${entry.payload.name}"` : 'New category';
    case 'DELETE_CATEGORY':
      return named(names.categories, entry.payload.id, (category) => category.name, 'Delete category');
    case 'CREATE_MENU_ITEM':
      return entry.payload.name ? `New menu item "${entry.payload.name}"` : 'New menu item';
    case 'UPDATE_MENU_ITEM':
      return entry.payload.name
        ? `Change of menu item "${entry.payload.name}"`
        : named(names.menuItems, entry.payload.id, (menuItem) => menuItem.name, 'Change of menu item');
    case 'DELETE_MENU_ITEM':
      return named(names.menuItems, entry.payload.id, (menuItem) => menuItem.name, 'Delete menu item');
    case 'CREATE_COUPON':
      return entry.payload.code ? `New coupon ${entry.payload.code}` : 'New coupon';
    case 'DELETE_COUPON':
      return named(names.coupons, entry.payload.id, (coupon) => coupon.code, 'Delete coupon', false);
    default:
      // A kind this terminal does not know, read from storage.
      return `Change ${(entry as { type: string }).type}`;
  }
}

/** True when the item is an order that can be placed on another table. */
export function canMoveToTable(item: AttentionItem): boolean {
  return item.kind === 'needs-table' || item.entry.type === 'CREATE_ORDER';
}

/** The empty tables, by number ("2" before "10"). */
export function emptyTables(tables: Table[]): Table[] {
  return sortTablesByNumber(tables.filter((table) => table.status === 'EMPTY'));
}
