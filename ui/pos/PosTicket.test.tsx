import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Restaurant } from '../core/types';
import { PosTicket } from './PosTicket';
import type { PreviewMode } from '../orders/ticketView';

const restaurant: Restaurant = { id: 'r1', name: 'Spice Hub', upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' };
const order = {
  id: 'abcdef123456',
  billNumber: 57,
  status: 'PENDING',
  items: [{ id: 'a', name: 'Thali', price: 120, quantity: 2, kotPrintedQuantity: 2 }],
  totalAmount: 240,
  taxAmount: 12,
  cgstAmount: 6,
  sgstAmount: 6,
  roundOffAmount: 0,
  finalAmount: 252,
};

describe('POS bill ticket', () => {
  afterEach(cleanup);

  it('shows the round-off line and the UPI QR code of an open bill', () => {
    render(<PosTicket order={order} mode="bill" restaurant={restaurant} gstRate={5} user={null} />);
    expect(screen.getByTestId('ticket-totals')).toHaveTextContent('Round Off₹0.00');
    expect(screen.getByTestId('upi-qr')).toHaveAttribute(
      'data-upi-uri',
      'upi://pay?pa=spicehub%40okaxis&pn=Spice%20Hub&am=252.00&cu=INR&tn=Bill%2057',
    );
  });

  it.each<[string, PreviewMode, object, object]>([
    ['kitchen copy', 'kot', {}, {}],
    ['paid bill', 'bill', { status: 'COMPLETED' }, {}],
    ['no UPI ID, no mode', 'bill', {}, { upiId: null, roundingMode: null }],
  ])('%s: no QR code', (_name, mode, orderFields, restaurantFields) => {
    render(
      <PosTicket order={{ ...order, ...orderFields }} mode={mode} restaurant={{ ...restaurant, ...restaurantFields }} gstRate={5} user={null} />,
    );
    expect(screen.queryByTestId('upi-qr')).toBeNull();
    if (mode === 'bill' && 'roundingMode' in restaurantFields) {
      expect(screen.getByTestId('ticket-totals')).not.toHaveTextContent('Round Off');
    }
  });
});
