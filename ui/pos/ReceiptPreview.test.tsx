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
      'GSTIN: 29ABCDE',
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
