import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../core/store';
import type { Order } from '../core/types';
import { ReceiptPreview } from './ReceiptPreview';

const restaurant = { id: 'r1', name: 'Spice Hub', address: '12 MG Road', phone: '98450', gstNumber: '29ABCDE', gstPercentage: 12 };

const order: Order = {
  id: 'abcdef123456',
  billNumber: 17,
  tableNumber: '4',
  status: 'COMPLETED',
  paymentMethod: 'UPI',
  couponCode: 'SAVE10',
  items: [
    { id: 'a', menuItem: { name: 'Paneer Tikka' }, price: '200', quantity: 2 },
    { id: 'b', name: 'Lassi', price: 50, quantity: 1 },
  ],
  totalAmount: 450,
  discountAmount: 45,
  taxAmount: 48.6,
  finalAmount: 453.6,
};

describe('ReceiptPreview', () => {
  beforeEach(() => {
    usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('draws nothing while closed or without an order', () => {
    const { container, rerender } = render(<ReceiptPreview order={order} isOpen={false} onClose={() => {}} restaurantData={restaurant} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<ReceiptPreview order={null} isOpen onClose={() => {}} restaurantData={restaurant} />);
    expect(container).toBeEmptyDOMElement();
  });

  it('shows the order as a receipt with the restaurant header and the tax halves', () => {
    render(<ReceiptPreview order={order} isOpen onClose={() => {}} restaurantData={restaurant} />);
    const body = within(screen.getByTestId('receipt-preview')).getByTestId('receipt-body');
    const text = body.textContent ?? '';
    for (const expected of [
      'SPICE HUB',
      'Tel: 98450',
      'GSTIN: 29ABCDESAC: 996331',
      'BILL NO: #17',
      'CASHIER: Asha',
      'TABLE: 4',
      'STATUS: PAID / COMPLETED',
      'PAYMENT: UPI',
      'PANEER TIKKA',
      '₹400.00',
      'Discount (SAVE10)',
      '- ₹45.00',
      'CGST (6.0%)',
      'SGST (6.0%)',
      '₹24.30',
      'NET AMOUNT',
      '₹453.60',
      'Powered by Zaykora',
    ]) {
      expect(text).toContain(expected);
    }
  });

  it('says when an order has no lines', () => {
    render(<ReceiptPreview order={{ id: 'x', status: 'PENDING' }} isOpen onClose={() => {}} restaurantData={restaurant} />);
    const body = within(screen.getByTestId('receipt-preview')).getByTestId('receipt-body');
    expect(body).toHaveTextContent('No item details available');
    expect(body).toHaveTextContent('STATUS: PENDING');
  });

  it('names no SAC without a GSTIN', () => {
    render(<ReceiptPreview order={order} isOpen onClose={() => {}} restaurantData={{ ...restaurant, gstNumber: '', gst_number: '' }} />);
    expect(within(screen.getByTestId('receipt-preview')).getByTestId('receipt-body').textContent).not.toContain('SAC');
  });

  it('prints once for two presses in the same tick', async () => {
    vi.useFakeTimers();
    const print = vi.fn();
    vi.stubGlobal('print', print);
    render(<ReceiptPreview order={order} isOpen onClose={() => {}} restaurantData={restaurant} />);
    const button = screen.getByRole('button', { name: 'Print Bill' });
    await act(async () => {
      button.click();
      button.click();
    });
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });
    expect(print).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
  });

  it('prints through the browser after 100 ms outside the host, showing "Printing..." meanwhile', async () => {
    vi.useFakeTimers();
    const print = vi.fn();
    vi.stubGlobal('print', print);
    const onClose = vi.fn();
    render(<ReceiptPreview order={order} isOpen onClose={onClose} restaurantData={restaurant} />);
    fireEvent.click(screen.getByRole('button', { name: 'Print Bill' }));
    expect(screen.getByRole('button', { name: 'Printing...' })).toBeDisabled();
    expect(print).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(100);
    });
    expect(print).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Print Bill' })).toBeEnabled();
    const area = screen.getByTestId('print-area');
    expect(area).toHaveTextContent('NET AMOUNT');
    expect(area).not.toHaveTextContent('Receipt Preview');
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[0]);
    expect(onClose).toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});

describe('ReceiptPreview billing options', () => {
  beforeEach(() => {
    usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
  });
  afterEach(cleanup);

  const open: Order = {
    id: 'abcdef123456',
    billNumber: 57,
    status: 'PENDING',
    items: [{ id: 'a', name: 'Thali', price: 120, quantity: 2 }, { id: 'b', name: 'Lassi', price: 85.5, quantity: 1 }],
    totalAmount: 325.5,
    discountAmount: 0,
    taxAmount: 16.28,
    cgstAmount: 8.14,
    sgstAmount: 8.14,
    roundOffAmount: 0.22,
    finalAmount: 342,
  };
  const rupeeRestaurant = { ...restaurant, gstPercentage: 5, upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' };
  const shown = () => within(screen.getByTestId('receipt-preview'));

  it('shows the stored figures, the round-off and the UPI QR code of an open bill', () => {
    render(<ReceiptPreview order={open} isOpen onClose={() => {}} restaurantData={rupeeRestaurant} />);
    const text = shown().getByTestId('receipt-body').textContent ?? '';
    for (const expected of ['CGST (2.5%)₹8.14', 'SGST (2.5%)₹8.14', 'Round Off₹0.22', 'NET AMOUNT₹342.00', 'Scan & pay with UPI']) {
      expect(text).toContain(expected);
    }
    expect(shown().getByTestId('upi-qr')).toHaveAttribute(
      'data-upi-uri',
      'upi://pay?pa=spicehub%40okaxis&pn=Spice%20Hub&am=342.00&cu=INR&tn=Bill%2057',
    );
  });

  it.each<[string, Partial<Order>, Record<string, unknown>]>([
    ['completed', { status: 'COMPLETED' }, {}],
    ['nothing owed', { finalAmount: 0 }, {}],
    ['no UPI ID', {}, { upiId: null }],
  ])('offers no QR code when %s', (_name, orderFields, restaurantFields) => {
    render(
      <ReceiptPreview order={{ ...open, ...orderFields }} isOpen onClose={() => {}} restaurantData={{ ...rupeeRestaurant, ...restaurantFields }} />,
    );
    expect(shown().queryByTestId('upi-qr')).toBeNull();
    expect(shown().getByTestId('receipt-body')).not.toHaveTextContent('Scan & pay with UPI');
  });

  it('works out a missing split in paise for a RUPEE restaurant, and shows no round-off without a mode', () => {
    const bare: Order = { id: 'o', status: 'PENDING', items: open.items };
    const { unmount } = render(<ReceiptPreview order={bare} isOpen onClose={() => {}} restaurantData={rupeeRestaurant} />);
    expect(shown().getByTestId('receipt-body')).toHaveTextContent('Round Off₹0.22');
    expect(shown().getByTestId('receipt-body')).toHaveTextContent('NET AMOUNT₹342.00');
    unmount();
    render(<ReceiptPreview order={bare} isOpen onClose={() => {}} restaurantData={{ ...restaurant, gstPercentage: 5 }} />);
    expect(shown().getByTestId('receipt-body')).not.toHaveTextContent('Round Off');
    // Without a mode the figures stay today's unrounded ones: 341.775 in binary shows as 341.77.
    expect(shown().getByTestId('receipt-body')).toHaveTextContent('NET AMOUNT₹341.77');
  });
});
