// A dialog that shows any stored order as a receipt and prints it.
import { useEffect, useState } from 'react';
import { X } from 'lucide-react';
import { restaurantApi } from '../core/api';
import { getSavedPrinterName, isHost, printBillLocal } from '../core/bridge';
import { readRoundingMode, rupees, groupedAmount } from '../core/money';
import { readGstRate, RESTAURANT_SERVICE_SAC } from '../core/readers';
import { usePOSStore } from '../core/store';
import { Modal, notify, notifyOnce, useSingleFlight } from '../core/ui';
import type { Order, Restaurant, User } from '../core/types';
import { billOffersUpi, readUpiId } from '../core/upiPayment';
import { BillTotals, UpiPayBlock } from './BillTotals';
import { PRINT_LOG, PRINT_TEXT } from './orderTexts';
import { PrintArea } from './PrintArea';
import { receiptPrintJob } from './printJob';
import { printThroughWebView, printThroughWebViewAfter } from './printPage';
import { receiptFigures, receiptPrintOrder } from './receiptFigures';
import { localDate, localTime } from './ticketView';

export interface ReceiptPreviewProps {
  order: Order | null | undefined;
  isOpen: boolean;
  onClose: () => void;
  restaurantData?: Restaurant | null;
}

/** How long the browser print waits, so the dialog is drawn before the print dialog takes over. */
const BROWSER_PRINT_DELAY_MS = 100;

function ReceiptBody({ order, restaurant, user }: { order: Order; restaurant: Restaurant | null; user: User | null }) {
  const mode = readRoundingMode(restaurant?.roundingMode);
  const f = receiptFigures(order, readGstRate(restaurant), new Date(), mode);
  const upiId = readUpiId(restaurant);
  const gstin = restaurant?.gstNumber || restaurant?.gst_number;
  return (
    <div className="zk-ticket bg-white p-5 font-mono text-[11px] leading-snug text-black" data-testid="receipt-body">
      <div className="text-center">
        <p className="text-base font-bold tracking-widest">{(restaurant?.name || 'ZAYKORA').toUpperCase()}</p>
        {restaurant?.address && <p>{restaurant.address}</p>}
        {restaurant?.phone && <p>Tel: {restaurant.phone}</p>}
        {gstin && <p>GSTIN: {gstin}</p>}
        {gstin && <p>SAC: {RESTAURANT_SERVICE_SAC}</p>}
      </div>
      <div className="my-2 border-t border-dashed border-black" />
      <div>
        <div className="flex justify-between gap-2">
          <span>BILL NO: #{f.billNumber}</span>
          <span>CASHIER: {user?.name || 'Staff'}</span>
        </div>
        <div className="flex justify-between gap-2">
          <span>DATE: {localDate(f.moment)}</span>
          <span>TIME: {localTime(f.moment)}</span>
        </div>
        <div className="flex justify-between gap-2">
          <span>TABLE: {f.tableLabel}</span>
          <span>STATUS: {f.statusText}</span>
        </div>
        {f.paymentMethod && <div>PAYMENT: {f.paymentMethod}</div>}
      </div>
      <div className="my-2 border-t border-dashed border-black" />
      <table className="w-full">
        <thead>
          <tr className="border-b border-dashed border-black text-left">
            <th className="py-1 font-bold">ITEM</th>
            <th className="py-1 text-center font-bold">QTY</th>
            <th className="py-1 text-right font-bold">RATE</th>
            <th className="py-1 text-right font-bold">TOTAL</th>
          </tr>
        </thead>
        <tbody>
          {f.rows.length === 0 ? (
            <tr>
              <td colSpan={4} className="py-2 text-center">
                No item details available
              </td>
            </tr>
          ) : (
            f.rows.map((row, index) => (
              <tr key={index}>
                <td className="py-0.5 pr-1">{row.name}</td>
                <td className="py-0.5 text-center">{row.quantity}</td>
                <td className="py-0.5 text-right">{groupedAmount(row.price)}</td>
                <td className="py-0.5 text-right">{rupees(row.amount)}</td>
              </tr>
            ))
          )}
        </tbody>
      </table>
      <BillTotals
        figures={f}
        discountLabel={`Discount ${order.couponCode ? `(${order.couponCode})` : ''}`.trim()}
        showRoundOff={mode === 'RUPEE' || f.roundOff !== 0}
      />
      {billOffersUpi(upiId, order.status, f.net) && (
        <UpiPayBlock upiId={upiId} restaurant={restaurant} net={f.net} billNumber={f.billNumber} testId="receipt-upi" />
      )}
      <div className="mt-3 border-t border-dashed border-black pt-2 text-center">
        <p>Thanks for visiting again!</p>
        <p>Powered by Zaykora</p>
      </div>
    </div>
  );
}

export function ReceiptPreview({ order, isOpen, onClose, restaurantData }: ReceiptPreviewProps) {
  const user = usePOSStore((state) => state.user);
  const [fetched, setFetched] = useState<Restaurant | null>(null);
  const restaurantId = user?.restaurantId;
  const restaurant = restaurantData ?? fetched;

  useEffect(() => {
    if (!isOpen || restaurantData || !restaurantId) return;
    let live = true;
    restaurantApi
      .getById(restaurantId)
      .then(({ data }) => {
        if (live) setFetched(data);
      })
      .catch((error) => console.error(PRINT_LOG.receiptRestaurantFailed, error));
    return () => {
      live = false;
    };
  }, [isOpen, restaurantId, user, restaurantData]);

  const [print, printing] = useSingleFlight(async (shown: Order) => {
    const printerName = getSavedPrinterName();
    if (isHost && printerName) {
      try {
        await printBillLocal(
          receiptPrintJob({ printerName, order: receiptPrintOrder(shown), restaurant, gstRate: readGstRate(restaurant), user }),
        );
        notify(PRINT_TEXT.billSent);
      } catch (error) {
        console.error('Bill print failed, using browser print:', error);
        printThroughWebView();
      }
      return;
    }
    if (isHost) notifyOnce('no-printer', PRINT_TEXT.noThermalPrinter);
    await printThroughWebViewAfter(BROWSER_PRINT_DELAY_MS);
  });

  if (!isOpen || !order) return null;

  return (
    <Modal
      onClose={onClose}
      layout="bare"
      layer="raised"
      label="Receipt Preview"
      testId="receipt-preview"
      className="flex max-h-[90vh] max-w-[28rem] flex-col overflow-hidden rounded-2xl bg-white shadow-2xl"
    >
      <div className="flex items-center justify-between border-b border-line px-4 py-3">
        <h2 className="font-bold text-accent">Receipt Preview</h2>
        <button type="button" title="Close" aria-label="Close" onClick={onClose} className="rounded-lg p-1 text-secondary hover:bg-page">
          <X className="h-5 w-5" />
        </button>
      </div>
      <div className="flex-1 overflow-y-auto bg-page p-4">
        <ReceiptBody order={order} restaurant={restaurant} user={user} />
      </div>
      <div className="flex gap-2 border-t border-line p-3">
        <button type="button" onClick={onClose} className="flex-1 rounded-xl border border-line py-2.5 text-sm font-semibold hover:bg-page">
          Close
        </button>
        <button
          type="button"
          onClick={() => void print(order)}
          disabled={printing}
          className="flex-1 rounded-xl bg-primary py-2.5 text-sm font-semibold text-white disabled:opacity-60"
        >
          {printing ? 'Printing...' : 'Print Bill'}
        </button>
      </div>
      <PrintArea>
        <ReceiptBody order={order} restaurant={restaurant} user={user} />
      </PrintArea>
    </Modal>
  );
}
