import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { LayoutGrid, Plus, SearchX } from 'lucide-react';
import { tableApi } from '../../core/api';
import { isOffline } from '../../core/isOnline';
import { saveOfflineChange } from '../../core/offline';
import { loadTableOrder } from '../../core/orders/keptOrders';
import { completedOrder } from '../../core/orders/lifecycle';
import { readCurrentOrderId, readGstRate } from '../../core/readers';
import { usePOSStore } from '../../core/store';
import type { Order, PaymentMethod, Table } from '../../core/types';
import { Button, Spinner, useSingleFlight } from '../../core/ui';
import { ORDER_ACTIONS, refusesRole, runOrderAction } from '../../orders/orderActions';
import { logLocally } from '../../orders/orderLog';
import { PaymentDialog } from '../../orders/PaymentDialog';
import { printBill, printKot, type ShownTicket } from '../../orders/ticketPrinting';
import { TransferDialog } from '../../orders/TransferDialog';
import { AddTableDialog, INITIAL_TABLE_FORM, type NewTableForm } from './AddTableDialog';
import { FloorToolbar } from './FloorToolbar';
import { FLOOR_TEXT } from './floorMessages';
import { addTableOffline, deleteTableOffline } from './floorOffline';
import { TableActionsDialog } from './TableActionsDialog';
import { TableTicketPreview } from './TableTicketPreview';
import { TableTile } from './TableTile';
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

  // The ticket as the shared printing reads it: printed through the web view's dialog only.
  const ticket: ShownTicket = {
    shown: () => previewOrder,
    setShown: (change) => setPreviewOrder(change),
    mode: () => (kotMode ? 'kot' : 'bill'),
    setMode: (mode) => setKotMode(mode === 'kot'),
    restaurantId: () => restaurantId,
    tableId: () => selectedTable?.id,
    hostPrint: null,
  };

  const printFromTicket = (asKot: boolean) => exclusive(() => (asKot ? printKot(ticket) : printBill(ticket)));

  const finalize = (method: PaymentMethod) =>
    exclusive(async () => {
      const order = previewOrder;
      if (!order) return;
      const tableLabel = selectedTable ? String(selectedTable.number) : undefined;
      const tableId = selectedTable?.id ?? order.tableId ?? null;
      await runOrderAction(ORDER_ACTIONS.complete, {
        screen: 'floor',
        role: user?.role,
        input: { restaurantId, orderId: order.id, method, tables, tableId, shown: order },
        after: async (result) => {
          show('none');
          if (result.via === 'queue') {
            setTables(result.tables);
            const completed = completedOrder(result.order ?? order, method);
            await logLocally({ ...completed, tableName: tableLabel ?? completed.tableName }, localOrdersPath);
            return;
          }
          await logLocally({ ...order, ...(result.order ?? {}), tableName: tableLabel, paymentMethod: method, isFinalBill: true }, localOrdersPath);
          await reload();
        },
      });
    });

  const transfer = (target: Table) =>
    exclusive(async () => {
      const table = selectedTable;
      const orderId = readCurrentOrderId(table);
      if (!table || !orderId) return;
      await runOrderAction(ORDER_ACTIONS.transfer, {
        screen: 'floor',
        role: user?.role,
        input: { orderId, tableId: table.id, newTableId: target.id },
        after: async () => {
          show('none');
          dropSelection();
          await reload();
        },
      });
    });

  const clearTable = (table: Table) =>
    runOrderAction(ORDER_ACTIONS.clearTable, {
      screen: 'floor',
      role: user?.role,
      input: { restaurantId, table, tables },
      after: async (result) => {
        if (result.via === 'local') setTables(result.tables);
        else await reload();
        dropSelection();
      },
    });

  const deleteOrder = () =>
    exclusive(async () => {
      if (refusesRole(ORDER_ACTIONS.deleteOrder, 'floor', user?.role)) return;
      const table = selectedTable;
      if (!table) return;
      const orderId = readCurrentOrderId(table);
      if (!orderId) {
        await clearTable(table);
        return;
      }
      // The dishes the kitchen has decide whether a reason is asked.
      const { order } = await loadTableOrder(orderId, table.id, restaurantId);
      await runOrderAction(ORDER_ACTIONS.deleteOrder, {
        screen: 'floor',
        role: user?.role,
        input: { restaurantId, orderId, tables, tableId: table.id, order, printFacts: { restaurant, gstRate: readGstRate(restaurant), user } },
        after: async (result) => {
          dropSelection();
          if (result.via === 'queue') setTables(result.tables);
          else await reload();
        },
      });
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
        screen="floor"
        open={dialog === 'transfer'}
        tables={tables}
        fromTableId={selectedTable?.id}
        busy={busy}
        onPick={(target) => void transfer(target)}
        onCancel={() => show('none')}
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
