import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { LayoutGrid, Plus, SearchX } from 'lucide-react';
import { tableApi } from '../../core/api';
import { errorMessage } from '../../core/errors';
import { logOrderLocally } from '../../core/bridge';
import { isOffline } from '../../core/isOnline';
import { saveOfflineChange } from '../../core/offline';
import { markAllPrinted } from '../../core/orders/kitchenBookkeeping';
import { loadTableOrder } from '../../core/orders/keptOrders';
import {
  clearTable as clearTableOrder,
  completedOrder,
  completeOrder,
  deleteOrder as deleteTableOrder,
  deliverKitchenMark,
  journalKitchenMark,
  type KitchenMark,
  orderForKitchenTicket,
  refusalMessage,
  transferOrder,
} from '../../core/orders/lifecycle';
import { readCurrentOrderId } from '../../core/readers';
import { usePOSStore } from '../../core/store';
import type { Order, PaymentMethod, Table } from '../../core/types';
import { Button, Spinner, useSingleFlight } from '../../core/ui';
import { PaymentDialog } from '../../pos/PaymentDialog';
import { AddTableDialog, INITIAL_TABLE_FORM, type NewTableForm } from './AddTableDialog';
import { FloorToolbar } from './FloorToolbar';
import { FLOOR_TEXT } from './floorMessages';
import { addTableOffline, deleteTableOffline } from './floorOffline';
import { printFloorTicket } from './printFloorTicket';
import { TableActionsDialog } from './TableActionsDialog';
import { TableTicketPreview } from './TableTicketPreview';
import { TableTile } from './TableTile';
import { TransferDialog } from './TransferDialog';
import { countTables, visibleTables, type SortKey, type StatusFilter } from './tileOrder';
import { useFloorData } from './useFloorData';

/** The dialog on the floor screen; the payment choice lies over the ticket preview and gives way to it. */
type FloorDialog = 'none' | 'add' | 'actions' | 'transfer' | 'ticket' | 'payment';

/** The floor: tables by occupancy, with the actions on occupied tables, online and offline. */
export function TableManagementScreen() {
  const navigate = useNavigate();
  const user = usePOSStore((state) => state.user);
  const localOrdersPath = usePOSStore((state) => state.localOrdersPath);
  const restaurantId = user?.restaurantId ?? '';
  const isStaff = user?.role === 'STAFF';
  const { tables, setTables, loading, restaurant, reload } = useFloorData(restaurantId, user?.id);

  const [selectedTable, setSelectedTable] = useState<Table | null>(null);
  const [statusFilter, setStatusFilter] = useState<StatusFilter>('ALL');
  const [searchText, setSearchText] = useState('');
  const [sortKey, setSortKey] = useState<SortKey>('AZ');
  const [newTableForm, setNewTableForm] = useState<NewTableForm>(INITIAL_TABLE_FORM);
  const [previewOrder, setPreviewOrder] = useState<Order | null>(null);
  const [kotMode, setKotMode] = useState(false);
  const [dialog, show] = useState<FloorDialog>('none');

  const counts = useMemo(() => countTables(tables), [tables]);
  const shown = useMemo(
    () => visibleTables(tables, searchText, statusFilter, sortKey),
    [tables, searchText, statusFilter, sortKey],
  );
  const transferCandidates = useMemo(
    () => tables.filter((table) => table.status === 'EMPTY' && table.id !== selectedTable?.id),
    [tables, selectedTable],
  );

  /** Runs one operation at a time; a press while another runs does nothing. */
  const [exclusive, busy] = useSingleFlight((operation: () => Promise<void>) => operation());

  const dropSelection = () => {
    show((current) => (current === 'actions' ? 'none' : current));
    setSelectedTable(null);
  };

  const openTile = (table: Table) => {
    setSelectedTable(table);
    if (table.status === 'EMPTY') {
      navigate('/pos', { state: { tableId: table.id } });
      return;
    }
    show('actions');
  };

  const openTicket = (asKot: boolean) =>
    exclusive(async () => {
      setKotMode(asKot);
      const orderId = readCurrentOrderId(selectedTable);
      if (!orderId) return;
      const { order } = await loadTableOrder(orderId, selectedTable!.id, restaurantId, (error) =>
        console.error('Failed online preview, trying offline cache...', ...(error ? [error] : [])),
      );
      if (!order) {
        window.alert(FLOOR_TEXT.billNotFound);
        return;
      }
      setPreviewOrder(order);
      show('ticket');
    });

  const printFromTicket = (asKot: boolean) =>
    exclusive(async () => {
      const shown = previewOrder;
      const order = asKot && shown ? await orderForKitchenTicket(restaurantId, shown, selectedTable?.id) : shown;
      if (order !== shown) setPreviewOrder(order);
      // The kitchen mark is on the terminal's disk before the ticket prints; when it cannot be, nothing prints.
      let mark: KitchenMark | null = null;
      if (asKot && order) {
        try {
          mark = await journalKitchenMark(restaurantId, order, selectedTable?.id ?? order.tableId);
        } catch (error) {
          console.error('Failed to mark KOT as printed:', error);
          window.alert(refusalMessage(error) ?? FLOOR_TEXT.kotNotKept);
          return;
        }
      }
      const before = kotMode;
      setKotMode(asKot);
      await printFloorTicket();
      setKotMode(before);
      if (mark && order) {
        setPreviewOrder((current) => (current && current.id === order.id ? markAllPrinted(current) : current));
        await deliverKitchenMark(mark).catch((error) => console.error('Failed to mark KOT as printed:', error));
      }
    });

  const logCompleted = async (order: Order | null | undefined) => {
    if (!order || !localOrdersPath) return;
    const result = await logOrderLocally(order, localOrdersPath);
    if (result === null) console.error('Failed to log order locally:', order.id);
  };

  const finalize = (method: PaymentMethod) =>
    exclusive(async () => {
      const order = previewOrder;
      if (!order) return;
      const tableLabel = selectedTable ? String(selectedTable.number) : undefined;
      const tableId = selectedTable?.id ?? order.tableId ?? null;
      try {
        const result = await completeOrder(restaurantId, order.id, method, tables, tableId);
        show('none');
        if (result.via === 'queue') {
          setTables(result.tables);
          const completed = completedOrder(result.order ?? order, method);
          await logCompleted({ ...completed, tableName: tableLabel ?? completed.tableName });
          window.alert(FLOOR_TEXT.finalizedOffline);
          return;
        }
        await logCompleted({ ...order, ...(result.order ?? {}), tableName: tableLabel, paymentMethod: method, isFinalBill: true });
        await reload();
        window.alert(FLOOR_TEXT.finalized);
      } catch (error) {
        console.error('Failed to finalize order:', error);
        window.alert(refusalMessage(error) ?? FLOOR_TEXT.finalizeFailed);
      }
    });

  const transfer = (target: Table) =>
    exclusive(async () => {
      const table = selectedTable;
      const orderId = readCurrentOrderId(table);
      if (!table || !orderId) return;
      try {
        if ((await transferOrder(orderId, table.id, target.id)) === 'offline') {
          window.alert(FLOOR_TEXT.transferOffline);
          return;
        }
        show('none');
        dropSelection();
        await reload();
        window.alert(FLOOR_TEXT.transferred);
      } catch (error) {
        console.error('Failed to transfer table:', error);
        window.alert(refusalMessage(error) ?? errorMessage(error, FLOOR_TEXT.transferFailed));
      }
    });

  const clearTable = async (table: Table) => {
    if (isStaff) {
      window.alert(FLOOR_TEXT.staffClearTable);
      return;
    }
    try {
      const result = await clearTableOrder(restaurantId, table, tables);
      if (result.via === 'local') {
        setTables(result.tables);
        dropSelection();
        window.alert(FLOOR_TEXT.clearedOffline);
        return;
      }
      await reload();
      dropSelection();
      window.alert(FLOOR_TEXT.cleared);
    } catch (error) {
      console.error('Failed to clear table:', error);
      window.alert(FLOOR_TEXT.clearFailed);
    }
  };

  const deleteOrder = () =>
    exclusive(async () => {
      if (isStaff) {
        window.alert(FLOOR_TEXT.staffDeleteOrder);
        return;
      }
      const table = selectedTable;
      if (!table) return;
      const orderId = readCurrentOrderId(table);
      if (!orderId) {
        await clearTable(table);
        return;
      }
      if (!window.confirm(FLOOR_TEXT.confirmDeleteOrder)) return;
      try {
        const result = await deleteTableOrder(restaurantId, orderId, tables, table.id);
        dropSelection();
        if (result.via === 'queue') {
          setTables(result.tables);
          window.alert(FLOOR_TEXT.orderDeletedOffline);
          return;
        }
        await reload();
        window.alert(FLOOR_TEXT.orderDeleted);
      } catch (error) {
        console.error('Failed to delete order:', error);
        window.alert(refusalMessage(error) ?? FLOOR_TEXT.deleteOrderFailed);
      }
    });

  const addTable = async () => {
    if (isStaff) {
      window.alert(FLOOR_TEXT.staffAddTable);
      return;
    }
    const number = newTableForm.label;
    const capacity = parseInt(newTableForm.capacity, 10);
    if (isOffline()) {
      const saved = await saveOfflineChange(() => addTableOffline(tables, number, capacity, restaurantId));
      if (!saved) return;
      setTables(saved.value);
      show('none');
      setNewTableForm(INITIAL_TABLE_FORM);
      return;
    }
    try {
      await tableApi.create({ number, capacity, restaurantId });
      show('none');
      setNewTableForm(INITIAL_TABLE_FORM);
      await reload();
    } catch (error) {
      console.error('Failed to create table:', error);
      window.alert(FLOOR_TEXT.addFailed);
    }
  };

  const deleteTable = (table: Table) =>
    exclusive(async () => {
      if (isStaff) {
        window.alert(FLOOR_TEXT.staffDeleteTable);
        return;
      }
      if (!window.confirm(FLOOR_TEXT.confirmDeleteTable)) return;
      if (isOffline()) {
        const saved = await saveOfflineChange(() => deleteTableOffline(tables, table.id, restaurantId));
        if (saved) setTables(saved.value);
        return;
      }
      try {
        await tableApi.remove(table.id);
        await reload();
      } catch (error) {
        console.error('Failed to delete table:', error);
        window.alert(FLOOR_TEXT.deleteTableFailed);
      }
    });

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-4 md:flex-row md:items-end md:justify-between">
        <div>
          <h1 className="text-3xl font-bold text-accent">Floor Management</h1>
          <p className="text-secondary">Real-time table occupancy & status</p>
        </div>
        <div className="flex items-center gap-4">
          <div className="flex items-center gap-3 text-sm text-secondary">
            <span className="flex items-center gap-1.5">
              <span className="h-3 w-3 rounded-full border border-line bg-white" />
              Empty
            </span>
            <span className="flex items-center gap-1.5">
              <span className="h-3 w-3 rounded-full bg-primary" />
              Occupied
            </span>
          </div>
          {!isStaff && (
            <Button icon={<Plus className="h-4 w-4" />} onClick={() => show('add')}>
              Add Table
            </Button>
          )}
        </div>
      </div>

      <FloorToolbar
        counts={counts}
        filter={statusFilter}
        onFilter={setStatusFilter}
        searchText={searchText}
        onSearch={setSearchText}
        sortKey={sortKey}
        onSort={setSortKey}
      />

      {loading ? (
        <div className="flex justify-center p-16 text-primary">
          <Spinner className="h-10 w-10" />
        </div>
      ) : tables.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-3xl border border-dashed border-line bg-surface p-16 text-center">
          <LayoutGrid className="h-10 w-10 text-secondary" />
          <h2 className="text-xl font-bold text-accent">No Tables Configured</h2>
          <p className="text-secondary">Add your first table to start taking orders</p>
        </div>
      ) : shown.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-3xl border border-dashed border-line bg-surface p-16 text-center">
          <SearchX className="h-10 w-10 text-secondary" />
          <h2 className="text-xl font-bold text-accent">No Matches Found</h2>
          <p className="text-secondary">Try adjusting your filters or search query</p>
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-4 sm:grid-cols-3 md:grid-cols-4 lg:grid-cols-5 xl:grid-cols-6">
          {shown.map((table) => (
            <TableTile key={table.id} table={table} canDelete={!isStaff} onOpen={openTile} onDelete={deleteTable} />
          ))}
        </div>
      )}

      <AddTableDialog
        open={dialog === 'add'}
        form={newTableForm}
        onChange={setNewTableForm}
        onClose={() => show('none')}
        onSubmit={addTable}
      />
      <TableActionsDialog
        table={selectedTable}
        open={dialog === 'actions'}
        canDeleteOrder={!isStaff}
        onAddMore={() => selectedTable && navigate('/pos', { state: { tableId: selectedTable.id } })}
        onPrintKot={() => openTicket(true)}
        onBill={() => openTicket(false)}
        onTransfer={() => show('transfer')}
        onDeleteOrder={deleteOrder}
        onCancel={dropSelection}
      />
      <TransferDialog
        open={dialog === 'transfer'}
        candidates={transferCandidates}
        busy={busy}
        onChoose={(target) => void transfer(target)}
        onClose={() => show('none')}
      />
      <TableTicketPreview
        open={dialog === 'ticket' || dialog === 'payment'}
        order={previewOrder}
        kotMode={kotMode}
        table={selectedTable}
        restaurant={restaurant}
        user={user}
        busy={busy}
        onFinalize={() => show('payment')}
        onPrintKot={() => void printFromTicket(true)}
        onPrintBill={() => void printFromTicket(false)}
        onClose={() => show('none')}
      />
      {dialog === 'payment' && <PaymentDialog onPay={(method) => void finalize(method)} onCancel={() => show('ticket')} />}
    </div>
  );
}
