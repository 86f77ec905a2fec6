// The POS screen's data: restaurant, categories, menu items and tables, loaded under the cache rule.
import { useCallback, useEffect, useRef, useState } from 'react';
import { couponApi, menuApi, orderApi, restaurantApi, tableApi } from '../core/api';
import { isOffline } from '../core/isOnline';
import { dropClosedCopies, fetchAndCache, keepPendingOrders, onOrdersSynced, readCache, writeCache } from '../core/offline';
import type { Category, MenuItem, Order, Restaurant, Table } from '../core/types';
import { LOG } from './messages';

/** Why the table list was last replaced: the cart loader ignores loads caused by a category change. */
export type LoadReason = 'open' | 'operation' | 'synced' | 'category' | 'offline-edit';

export interface TableList {
  list: Table[];
  reason: LoadReason;
}

export interface PosData {
  restaurant: Restaurant | null;
  categories: Category[];
  items: MenuItem[];
  tables: TableList;
  reload: (reason?: LoadReason) => Promise<void>;
  /** Offline edits: shows the list and writes it to the tables cache. */
  replaceTablesOffline: (tables: Table[]) => void;
}

export function usePosData(restaurantId: string | null | undefined, category: string): PosData {
  const [restaurant, setRestaurant] = useState<Restaurant | null>(null);
  const [categories, setCategories] = useState<Category[]>([]);
  const [items, setItems] = useState<MenuItem[]>([]);
  const [tables, setTables] = useState<TableList>({ list: [], reason: 'open' });
  const latest = useRef(0);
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
      try {
        const loadedRestaurant = await fetchAndCache('restaurant', rid, () => restaurantApi.getById(rid));
        if (current()) setRestaurant(loadedRestaurant);
        const loadedCategories = await fetchAndCache('categories', rid, () => menuApi.getCategories(rid));
        if (current()) setCategories(asList(loadedCategories));
        const loadedItems = await fetchAndCache('menu_items', rid, () => menuApi.getItems(rid));
        if (current()) setItems(asList(loadedItems));
        const loadedTables = await fetchAndCache('tables', rid, () => tableApi.findAll(rid));
        if (current()) showTables(asList(loadedTables));
      } catch (error) {
        console.error(LOG.onlineLoadFailed, error);
        showCaches();
        return;
      }
      if (!current()) return;
      try {
        const open = await fetchAndCache<Order[], Order[]>('active_orders', rid, () => orderApi.findOpen(rid), keepPendingOrders);
        dropClosedCopies(rid, open);
      } catch (error) {
        console.error(LOG.activeOrdersCacheFailed, error);
      }
      try {
        await fetchAndCache('coupons', rid, () => couponApi.findAll(rid));
      } catch (error) {
        console.error(LOG.couponsCacheFailed, error);
      }
    },
    [restaurantId],
  );

  const replaceTablesOffline = useCallback(
    (list: Table[]) => {
      if (restaurantId) writeCache('tables', restaurantId, list);
      setTables({ list, reason: 'offline-edit' });
    },
    [restaurantId],
  );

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

  return { restaurant, categories, items, tables, reload, replaceTablesOffline };
}

function asList<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}
