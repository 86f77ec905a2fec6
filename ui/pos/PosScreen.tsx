// The point-of-sale screen: pick a table, build its order from the menu, price it, and run the order's
// lifecycle (place, previews, printing, payment, transfer, delete) online or offline.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation } from 'react-router-dom';
import { readRoundingMode } from '../core/money';
import { readAmount, readBillNumber, readCurrentOrderId, readGstRate } from '../core/readers';
import { usePOSStore } from '../core/store';
import type { Order, PaymentMethod, Restaurant, Table } from '../core/types';
import { useSingleFlight } from '../core/ui';
import { billOffersUpi, readUpiId, type UpiPayment } from '../core/upiPayment';
import type { PreviewMode } from '../orders/ticketView';
import { CartPanel } from './CartPanel';
import { CatalogueColumn } from './CatalogueColumn';
import { ALL_CATEGORIES, filterByCategory, searchItems } from './catalogueFilter';
import { OccupiedTableDialog } from './OccupiedTableDialog';
import { openPreview, placeOrder } from './orderPlacement';
import { closeDialog, isShowing, NO_DIALOG, openDialog, type PosDialog, type PosDialogKind } from './posDialog';
import type { PosContext, PosSnapshot, PreviewOrder } from './posContext';
import { priceCart } from './pricing';
import { completeOrder, deleteOrderAndClearTable, printBill, printKot, transferTable, type CompletionSource } from './posOrderActions';
import { TablePicker } from './TablePicker';
import { useCartLoader } from './useCartLoader';
import { useCoupon } from './useCoupon';
import { usePosData } from './usePosData';

type Operation = (ctx: PosContext) => Promise<void>;

// The cart as the store holds it at this moment (a stable function, so the loader's effect does not re-run).
const readCartLines = () => usePOSStore.getState().currentOrder;

// The dialogs and printing are not needed for the screen's first render: their code (with the QR code
// drawing) loads right after it, so it is there when the first one opens.
const loadPreview = () => import('./PosTicketPreview');
const loadPayment = () => import('../orders/PaymentDialog');
const loadTransfer = () => import('../orders/TransferDialog');
const loadPrinting = () => import('../orders/ticketPrinting');
const PosTicketPreview = lazy(() => loadPreview().then((m) => ({ default: m.PosTicketPreview })));
const PaymentDialog = lazy(() => loadPayment().then((m) => ({ default: m.PaymentDialog })));
const TransferDialog = lazy(() => loadTransfer().then((m) => ({ default: m.TransferDialog })));

/** What the UPI QR code of the table's order asks for: its stored net, else the cart's total. */
function tableUpiPayment(
  restaurant: Restaurant | null,
  loaded: Order | null,
  table: Table | null,
  cartTotal: number,
): UpiPayment | null {
  const upiId = readUpiId(restaurant);
  const amount = loaded ? readAmount(loaded, 'finalAmount', 'final_amount') : cartTotal;
  if (!billOffersUpi(upiId, loaded?.status, amount)) return null;
  const billLabel = loaded
    ? readBillNumber(loaded)
    : String(readCurrentOrderId(table) ?? '').substring(0, 8).toUpperCase() || 'N/A';
  return { upiId, payeeName: restaurant?.name ?? '', amount, billLabel };
}

export function PosScreen() {
  const location = useLocation();
  const passedTableId = (location.state as { tableId?: string } | null)?.tableId ?? null;

  useEffect(() => {
    void Promise.all([loadPreview(), loadPayment(), loadTransfer(), loadPrinting()]).catch(() => {});
  }, []);

  const user = usePOSStore((state) => state.user);
  const cart = usePOSStore((state) => state.currentOrder);
  const addToOrder = usePOSStore((state) => state.addToOrder);
  const updateQuantity = usePOSStore((state) => state.updateQuantity);
  const clearOrder = usePOSStore((state) => state.clearOrder);
  const setOrder = usePOSStore((state) => state.setOrder);
  const localOrdersPath = usePOSStore((state) => state.localOrdersPath);
  const restaurantId = user?.restaurantId ?? null;

  const [category, setCategory] = useState<string>(ALL_CATEGORIES);
  const [search, setSearch] = useState('');
  const [selectedTableId, setSelectedTableId] = useState<string | null>(passedTableId);
  const [dialog, setDialog] = useState<PosDialog>(() => (passedTableId ? NO_DIALOG : { kind: 'picker' }));
  const [previewOrder, setPreviewOrder] = useState<PreviewOrder | null>(null);
  const [previewMode, setPreviewMode] = useState<PreviewMode>('bill');

  const { restaurant, categories, items, tables, reload, replaceTablesOffline, replaceTables, refreshTables } = usePosData(
    restaurantId,
    category,
  );
  const coupon = useCoupon(restaurantId);
  const cartLoad = useCartLoader({
    restaurantId,
    selectedTableId,
    tables,
    setOrder,
    clearOrder,
    currentLines: readCartLines,
    resetCoupon: coupon.reset,
    restoreCoupon: coupon.restore,
  });

  const gstRate = readGstRate(restaurant);
  const roundingMode = readRoundingMode(restaurant?.roundingMode);
  const figures = useMemo(
    () => priceCart(cart, coupon.percent, gstRate, roundingMode),
    [cart, coupon.percent, gstRate, roundingMode],
  );
  const visibleItems = useMemo(() => searchItems(filterByCategory(items, category), search), [items, category, search]);
  const selectedTable = useMemo(
    () => tables.list.find((table) => table.id === selectedTableId) ?? null,
    [tables, selectedTableId],
  );

  // The operations read the screen as it is when they need it, also after their awaits.
  const snapshot = useRef<PosSnapshot | null>(null);
  snapshot.current = {
    user,
    restaurantId,
    restaurant,
    gstRate,
    tables: tables.list,
    selectedTable,
    cart,
    appliedCoupon: coupon.appliedCode,
    figures,
    previewOrder,
    previewMode,
    localOrdersPath,
    loadedOrder: cartLoad.loaded,
    cartLoading: cartLoad.loading,
  };
  const show = useCallback(
    (kind: PosDialogKind) => (open: boolean) => setDialog((current) => (open ? openDialog(current, kind) : closeDialog(current, kind))),
    [],
  );
  const ctx = useMemo<PosContext>(
    () => ({
      now: () => snapshot.current as PosSnapshot,
      setPreviewOrder,
      setPreviewMode,
      setPreviewOpen: show('preview'),
      setOccupiedOpen: show('occupied'),
      setTransferOpen: show('transfer'),
      setPaymentOpen: show('payment'),
      setPickerOpen: show('picker'),
      selectTable: setSelectedTableId,
      replaceTablesOffline,
      replaceTables,
      refreshTables,
      reload,
      clearCart: clearOrder,
      resetCoupon: coupon.reset,
    }),
    [show, replaceTablesOffline, replaceTables, refreshTables, reload, clearOrder, coupon.reset],
  );

  // One operation at a time: presses while one runs are ignored.
  const [run, busy] = useSingleFlight((operation: Operation) => operation(ctx));

  const close = () => setDialog(NO_DIALOG);
  const openPicker = useCallback(() => show('picker')(true), [show]);
  const pickTable = (table: Table) => {
    setSelectedTableId(table.id);
    setDialog(table.status === 'OCCUPIED' ? { kind: 'occupied' } : NO_DIALOG);
  };
  const pay = (method: PaymentMethod, source: CompletionSource) => {
    close();
    void run((c) => completeOrder(c, method, source));
  };

  return (
    <div className="flex flex-col gap-4 lg:h-[calc(100vh-9rem)] lg:flex-row" data-testid="pos-screen">
      <CatalogueColumn
        selectedTable={selectedTable}
        onOpenPicker={openPicker}
        search={search}
        onSearch={setSearch}
        categories={categories}
        category={category}
        onCategory={setCategory}
        items={visibleItems}
        onAdd={addToOrder}
      />
      <CartPanel
        selectedTable={selectedTable}
        cart={cart}
        figures={figures}
        coupon={coupon}
        busy={busy}
        loading={cartLoad.loading}
        onClear={clearOrder}
        onQuantity={updateQuantity}
        onPlace={() => void run(placeOrder)}
        onPay={() => setDialog({ kind: 'payment', forPreview: false })}
      />

      {isShowing(dialog, 'picker') && <TablePicker tables={tables.list} onPick={pickTable} onClose={() => ctx.setPickerOpen(false)} />}
      {dialog.kind === 'occupied' && selectedTable && (
        <OccupiedTableDialog
          table={selectedTable}
          canDelete={user?.role !== 'STAFF'}
          busy={busy}
          onAddMore={close}
          onPrintKot={() => void run((c) => openPreview(c, 'kot'))}
          onBill={() => void run((c) => openPreview(c, 'bill'))}
          onTransfer={() => setDialog({ kind: 'transfer' })}
          onDelete={() => void run(deleteOrderAndClearTable)}
          onCancel={() => {
            close();
            setSelectedTableId(null);
          }}
        />
      )}
      {dialog.kind === 'transfer' && (
        <Suspense fallback={null}>
          <TransferDialog
            screen="pos"
            tables={tables.list}
            busy={busy}
            onPick={(table) => void run((c) => transferTable(c, table.id))}
            onCancel={close}
          />
        </Suspense>
      )}
      {dialog.kind === 'payment' && (
        <Suspense fallback={null}>
          <PaymentDialog
            onPay={(method) => pay(method, dialog.forPreview ? 'preview' : 'table')}
            onCancel={() => ctx.setPaymentOpen(false)}
            upi={
              dialog.forPreview
                ? tableUpiPayment(restaurant, previewOrder, null, 0)
                : tableUpiPayment(restaurant, cartLoad.loaded, selectedTable, figures.total)
            }
          />
        </Suspense>
      )}
      {dialog.kind === 'preview' && previewOrder && (
        <Suspense fallback={null}>
          <PosTicketPreview
            order={previewOrder}
            mode={previewMode}
            restaurant={restaurant}
            gstRate={gstRate}
            user={user}
            busy={busy}
            onComplete={() => ctx.setPaymentOpen(true)}
            onPrintKot={() => void run(printKot)}
            onPrintBill={() => void run(printBill)}
            onClose={() => ctx.setPreviewOpen(false)}
          />
        </Suspense>
      )}
    </div>
  );
}
