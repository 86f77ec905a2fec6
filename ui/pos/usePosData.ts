// The POS screen's data: restaurant, categories, menu items and tables, loaded under the cache rule.
import { useCallback, useEffect, useRef, useState } from 'react';
import { couponApi, menuApi, orderApi, restaurantApi, tableApi } from '../core/api';
import { isOffline } from '../core/isOnline';
import { dropClosedCopies, fetchAndCache, keepPendingOrders, onOrdersSynced, readCache, writeCache } from '../core/offline';
import type { Category, MenuItem, Order, Restaurant, Table } from '../core/types';
import { LOG } from './messages';

/**
 * Why the table list was last replaced: the cart loader ignores loads caused by a category change, and
 * background refreshes that leave the selected table's order as it was.
 */
export type LoadReason = 'open' | 'operation' | 'synced' | 'category' | 'offline-edit' | 'refresh';

export interface TableList {
  list: Table[];
  reason: LoadReason;
  /** The service's current version of an order the change put on a table: the cart shows it without reading it again. */
  answered?: Order;
}

export interface PosData {
  restaurant: Restaurant | null;
  categories: Category[];
  items: MenuItem[];
  tables: TableList;
  reload: (reason?: LoadReason) => Promise<void>;
  /** Offline edits: shows the list and writes it to the tables cache. */
  replaceTablesOffline: (tables: Table[]) => void;
  /** The list as an answer of the service changed it (with the order it answered): shown and written to the tables cache. */
  replaceTables: (tables: Table[], answered?: Order) => void;
  /** Loads the table list again in the background, for what other terminals changed. */
  refreshTables: () => Promise<void>;
}

export function usePosData(restaurantId: string | null | undefined, category: string): PosData {
  const [restaurant, setRestaurant] = useState<Restaurant | null>(null);
  const [categories, setCategories] = useState<Category[]>([]);
  const [items, setItems] = useState<MenuItem[]>([]);
  const [tables, setTables] = useState<TableList>({ list: [], reason: 'open' });
  const latest = useRef(0);
  // Counts this screen's own changes of the table list.
  const tableEdits = useRef(0);
  // A load superseded by a category load still counts: its table list must reach the cart loader.
  const supersededReason = useRef<LoadReason | null>(null);

  const reload = useCallback(
    async (reason: LoadReason = 'operation') => {
      const rid = restaurantId;
      if (!rid) return;
      const run = ++latest.current;
      const current = () => run === latest.current;
      if (reason !== 'category') supersededReason.current = reason;
      const showTables = (list: Table[]) => {
        setTables({ list, reason: supersededReason.current ?? reason });
        supersededReason.current = null;
      };

      const showCaches = () => {
        if (!current()) return;
        const cachedRestaurant = readCache<Restaurant>('restaurant', rid);
        const cachedCategories = readCache<Category[]>('categories', rid);
        const cachedItems = readCache<MenuItem[]>('menu_items', rid);
        const cachedTables = readCache<Table[]>('tables', rid);
        if (cachedRestaurant) setRestaurant(cachedRestaurant);
        if (Array.isArray(cachedCategories)) setCategories(cachedCategories);
        if (Array.isArray(cachedItems)) setItems(cachedItems);
        if (Array.isArray(cachedTables)) showTables(cachedTables);
      };

      if (isOffline()) {
        showCaches();
        return;
      }
      // The four lists do not depend on each other: asked together, each shown as it comes. A table list
      // asked for before this screen changed it itself is older than what it shows: neither shown nor kept.
      const edits = tableEdits.current;
      try {
        await Promise.all([
          fetchAndCache('restaurant', rid, () => restaurantApi.getById(rid)).then((loaded) => {
            if (current()) setRestaurant(loaded);
          }),
          fetchAndCache('categories', rid, () => menuApi.getCategories(rid)).then((loaded) => {
            if (current()) setCategories(asList(loaded));
          }),
          fetchAndCache('menu_items', rid, () => menuApi.getItems(rid)).then((loaded) => {
            if (current()) setItems(asList(loaded));
          }),
          tableApi.findAll(rid).then(({ data }) => {
            if (edits !== tableEdits.current) return;
            writeCache('tables', rid, data);
            if (current()) showTables(asList(data));
          }),
        ]);
      } catch (error) {
        console.error(LOG.onlineLoadFailed, error);
        showCaches();
        return;
      }
      if (!current()) return;
      await Promise.all([
        fetchAndCache<Order[], Order[]>('active_orders', rid, () => orderApi.findOpen(rid), keepPendingOrders).then(
          (open) => dropClosedCopies(rid, open),
          (error) => console.error(LOG.activeOrdersCacheFailed, error),
        ),
        fetchAndCache('coupons', rid, () => couponApi.findAll(rid)).catch((error) => console.error(LOG.couponsCacheFailed, error)),
      ]);
    },
    [restaurantId],
  );

  const replaceTablesOffline = useCallback(
    (list: Table[]) => {
      tableEdits.current += 1;
      if (restaurantId) writeCache('tables', restaurantId, list);
      setTables({ list, reason: 'offline-edit' });
    },
    [restaurantId],
  );

  const replaceTables = useCallback(
    (list: Table[], answered?: Order) => {
      tableEdits.current += 1;
      setTables({ list, reason: 'operation', answered });
      // Only a copy for offline use: the change is made, and the next load writes the list again.
      try {
        if (restaurantId) writeCache('tables', restaurantId, list);
      } catch (error) {
        console.error(LOG.onlineLoadFailed, error);
      }
    },
    [restaurantId],
  );

  // Only the table list, for changes made elsewhere; dropped when this screen changed the list meanwhile.
  const refreshTables = useCallback(async () => {
    const rid = restaurantId;
    if (!rid || isOffline()) return;
    const edits = tableEdits.current;
    try {
      const { data } = await tableApi.findAll(rid);
      if (edits !== tableEdits.current) return;
      writeCache('tables', rid, data);
      setTables({ list: asList<Table>(data), reason: 'refresh' });
    } catch (error) {
      console.error(LOG.onlineLoadFailed, error);
    }
  }, [restaurantId]);

  // Opening the screen and a change of user load everything; a change of category loads again.
  const firstCategory = useRef(true);
  useEffect(() => {
    firstCategory.current = true;
    void reload('open');
  }, [reload]);
  useEffect(() => {
    if (firstCategory.current) {
      firstCategory.current = false;
      return;
    }
    void reload('category');
  }, [category, reload]);

  useEffect(() => onOrdersSynced(() => void reload('synced')), [reload]);

  return { restaurant, categories, items, tables, reload, replaceTablesOffline, replaceTables, refreshTables };
}

function asList<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}
