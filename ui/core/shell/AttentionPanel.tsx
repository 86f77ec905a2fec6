// "Needs attention": the queued changes the service refused and the orders left without a table, each
// with what a person can do about it (retry, move to another table, or, for an administrator, discard).
import { useEffect, useState } from 'react';
import { AlertTriangle, ArrowRightLeft, RotateCcw, Trash2 } from 'lucide-react';
import { orderApi, tableApi } from '../api';
import { newId } from '../ids';
import { isOffline } from '../isOnline';
import { errorMessage } from '../errors';
import {
  discardAttention,
  dropAttention,
  refreshAttention,
  movedToTable,
  retryAttention,
  useAttention,
  type AttentionItem,
} from '../offline/attention';
import { loadWithCache, readCacheList, updateCacheList } from '../offline/cache';
import { updateOfflineOrder } from '../offline/offlineOrders';
import { replay } from '../offline/replay';
import { usePOSStore } from '../store';
import { ATTENTION_KEY } from '../storageKeys';
import type { Table, User } from '../types';
import { Button } from '../ui/Button';
import { EmptyTableGrid } from '../ui/EmptyTableGrid';
import { Modal } from '../ui/Modal';
import { useSingleFlight } from '../ui/useSingleFlight';
import { canMoveToTable, describeChange, emptyTables, type Names } from './attentionText';

export const ATTENTION_TEXT = {
  empty: 'Nothing needs attention.',
  confirmDiscard: 'Discard this change for good? It will not reach the service.',
  adminOnly: 'Only an administrator can discard a change.',
  moveOffline: 'Moving an order to another table requires an online connection.',
  moveFailed: 'Failed to move the order to another table.',
  noTables: 'No empty tables available.',
  payCurrentBill: 'Difference collected: complete at the current bill',
} as const;

/** The restaurant the item belongs to: its own, else the signed-in user's. */
function restaurantOf(item: AttentionItem, user: User | null): string | undefined {
  const { payload } = item.entry;
  const own = 'restaurantId' in payload ? payload.restaurantId : undefined;
  return typeof own === 'string' && own ? own : user?.restaurantId ?? undefined;
}

function namesOf(restaurantId: string | undefined): Names {
  if (!restaurantId) return { tables: [], categories: [], menuItems: [], coupons: [] };
  return {
    tables: readCacheList('tables', restaurantId),
    categories: readCacheList('categories', restaurantId),
    menuItems: readCacheList('menu_items', restaurantId),
    coupons: readCacheList('coupons', restaurantId),
  };
}

/** The cached tables with the order on `tableId` and off any other table it held. */
function seatInCache(restaurantId: string | undefined, orderId: string, tableId: string): void {
  if (!restaurantId) return;
  updateCacheList<Table>('tables', restaurantId, (tables) =>
    tables.map((table) => {
      if (table.id === tableId) return { ...table, status: 'OCCUPIED', currentOrderId: orderId };
      if (table.currentOrderId === orderId) return { ...table, status: 'EMPTY', currentOrderId: null, current_order_id: null };
      return table;
    }),
  );
}

function retry(item: AttentionItem): void {
  retryAttention(item.id);
  if (!isOffline()) void replay();
}

/** A payment refused because the bill moved after it was taken. */
function isBillMoved(item: AttentionItem): boolean {
  return item.kind === 'refused' && item.entry.type === 'COMPLETE_PAYMENT' && item.status === 409 && typeof item.entry.payload.amount === 'number';
}

/** The waiter collected the difference: the payment goes again for the bill as the service holds it. */
function payCurrentBill(item: AttentionItem): void {
  retryAttention(item.id, (entry) => {
    if (entry.type !== 'COMPLETE_PAYMENT') return entry;
    const payload = { ...entry.payload };
    delete payload.amount;
    delete payload.revision;
    return { ...entry, payload };
  });
  if (!isOffline()) void replay();
}

/** Places the order on `table`; answers whether it moved. */
async function moveToTable(item: AttentionItem, table: Table, restaurantId: string | undefined): Promise<boolean> {
  if (item.kind === 'needs-table') {
    // The service holds this order already: it moves there, not through the queue.
    if (isOffline()) {
      window.alert(ATTENTION_TEXT.moveOffline);
      return false;
    }
    try {
      await orderApi.transferTable(item.id, { newTableId: table.id });
    } catch (error) {
      console.error('Failed to move the order to another table:', error);
      window.alert(errorMessage(error, ATTENTION_TEXT.moveFailed));
      return false;
    }
    dropAttention(item.id);
    seatInCache(restaurantId, item.id, table.id);
    return true;
  }
  const moved = movedToTable(item.entry, table.id, newId);
  const orderId = moved.payload?.id;
  retryAttention(item.id, () => moved);
  if (orderId) {
    if (orderId === item.entry.payload?.id) updateOfflineOrder(orderId, (order) => ({ ...order, tableId: table.id }));
    seatInCache(restaurantId, orderId, table.id);
  }
  if (!isOffline()) void replay();
  return true;
}

/** Discards an item for good, after asking; only an administrator may. */
export function discardItem(item: AttentionItem, user: User | null): void {
  if (user?.role !== 'ADMIN') {
    window.alert(ATTENTION_TEXT.adminOnly);
    return;
  }
  if (!window.confirm(ATTENTION_TEXT.confirmDiscard)) return;
  discardAttention(item.id);
}

/** The restaurant's empty tables (cached at once, then as the service lists them when online). */
function useEmptyTables(restaurantId: string | undefined): Table[] {
  const [tables, setTables] = useState<Table[]>(() => (restaurantId ? readCacheList<Table>('tables', restaurantId) : []));
  useEffect(() => {
    if (!restaurantId || isOffline()) return;
    let live = true;
    void loadWithCache('tables', restaurantId, () => tableApi.findAll(restaurantId)).then(({ data }) => {
      if (live && Array.isArray(data)) setTables(data);
    });
    return () => {
      live = false;
    };
  }, [restaurantId]);
  return emptyTables(tables);
}

function TableChoice({ item, restaurantId, onDone }: { item: AttentionItem; restaurantId: string | undefined; onDone: () => void }) {
  const tables = useEmptyTables(restaurantId);
  const [pick, busy] = useSingleFlight(async (table: Table) => {
    if (await moveToTable(item, table, restaurantId)) onDone();
  });
  return (
    <div>
      <p className="mb-5 text-sm text-secondary">Select an empty table for this order</p>
      <EmptyTableGrid tables={tables} busy={busy} noneText={ATTENTION_TEXT.noTables} testIdPrefix="attention-table" onPick={(table) => void pick(table)} />
      <Button variant="ghost" onClick={onDone} disabled={busy} className="mt-4 w-full">
        Cancel
      </Button>
    </div>
  );
}

/** The dialog listing every item under "Needs attention". */
export function AttentionPanel({ open, onClose }: { open: boolean; onClose: () => void }) {
  const items = useAttention((state) => state.items);
  const user = usePOSStore((state) => state.user);
  const [moving, setMoving] = useState<AttentionItem | null>(null);
  const isAdmin = user?.role === 'ADMIN';
  const names = new Map<string | undefined, Names>();
  const namesFor = (item: AttentionItem) => {
    const restaurantId = restaurantOf(item, user);
    if (!names.has(restaurantId)) names.set(restaurantId, namesOf(restaurantId));
    return names.get(restaurantId)!;
  };
  const close = () => {
    setMoving(null);
    onClose();
  };

  return (
    <Modal open={open} onClose={close} title={moving ? 'Move to table' : 'Needs attention'} width="max-w-2xl">
      {moving ? (
        <TableChoice item={moving} restaurantId={restaurantOf(moving, user)} onDone={() => setMoving(null)} />
      ) : items.length === 0 ? (
        <p className="py-6 text-center text-sm text-secondary">{ATTENTION_TEXT.empty}</p>
      ) : (
        <ul className="space-y-3">
          {items.map((item) => (
            <li key={item.id} data-testid={`attention-item-${item.id}`} className="rounded-2xl border border-line p-4">
              <p className="font-bold text-accent">{describeChange(item, namesFor(item))}</p>
              <p className="mt-1 text-sm text-secondary">{item.reason}</p>
              <div className="mt-3 flex flex-wrap gap-2">
                {item.kind === 'refused' && (
                  <Button variant="outline" icon={<RotateCcw className="h-4 w-4" />} onClick={() => retry(item)}>
                    Retry
                  </Button>
                )}
                {isBillMoved(item) && (
                  <Button variant="outline" icon={<RotateCcw className="h-4 w-4" />} onClick={() => payCurrentBill(item)}>
                    {ATTENTION_TEXT.payCurrentBill}
                  </Button>
                )}
                {canMoveToTable(item) && (
                  <Button variant="outline" icon={<ArrowRightLeft className="h-4 w-4" />} onClick={() => setMoving(item)}>
                    Move to table…
                  </Button>
                )}
                {isAdmin && (
                  <Button variant="danger" icon={<Trash2 className="h-4 w-4" />} onClick={() => discardItem(item, user)}>
                    Discard
                  </Button>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}

/** The header's "N Need attention" button (shown while the list is not empty) and its dialog. */
export function AttentionBadge() {
  const count = useAttention((state) => state.items.length);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    refreshAttention();
    // Another window changed the list (a key of null: its storage was cleared).
    const onStorage = (event: StorageEvent) => {
      if (event.key === ATTENTION_KEY || event.key === null) refreshAttention();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
  return (
    <>
      {count > 0 && (
        <button
          type="button"
          data-testid="attention-badge"
          onClick={() => setOpen(true)}
          className="flex items-center gap-2 rounded-xl border border-primary/30 bg-primary-light px-3 py-2 text-xs font-bold text-primary hover:bg-primary hover:text-white"
        >
          <AlertTriangle className="h-4 w-4" />
          <span>
            {count}
            {' Need attention'}
          </span>
        </button>
      )}
      <AttentionPanel open={open} onClose={() => setOpen(false)} />
    </>
  );
}
