import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PaymentDialog } from './PaymentDialog';

const upi = { upiId: 'spicehub@okaxis', payeeName: 'Spice Hub', amount: 342, billLabel: '57' };

describe('PaymentDialog', () => {
  afterEach(cleanup);

  it('settles at once for every method without a UPI ID', () => {
    const onPay = vi.fn();
    render(<PaymentDialog onPay={onPay} onCancel={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: /UPI \/ QR Code/ }));
    expect(onPay).toHaveBeenCalledWith('UPI');
    expect(screen.queryByTestId('upi-qr')).toBeNull();
  });

  it('shows the QR code, payee and amount for UPI, then settles on confirmation', () => {
    const onPay = vi.fn();
    render(<PaymentDialog onPay={onPay} onCancel={() => {}} upi={upi} />);
    fireEvent.click(screen.getByRole('button', { name: /UPI \/ QR Code/ }));
    expect(onPay).not.toHaveBeenCalled();
    expect(screen.getByText('Scan & pay with UPI')).toBeInTheDocument();
    expect(screen.getByTestId('upi-qr')).toHaveAttribute(
      'data-upi-uri',
      'upi://pay?pa=spicehub%40okaxis&pn=Spice%20Hub&am=342.00&cu=INR&tn=Bill%2057',
    );
    expect(screen.getByTestId('upi-qr').querySelector('path')?.getAttribute('d')).toMatch(/^M4 4h1v1h-1z/);
    expect(screen.getByTestId('upi-payee')).toHaveTextContent('spicehub@okaxis');
    expect(screen.getByTestId('upi-amount')).toHaveTextContent('₹342.00');

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.queryByTestId('upi-qr')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /UPI \/ QR Code/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Payment Received' }));
    expect(onPay).toHaveBeenCalledExactlyOnceWith('UPI');
  });

  it('keeps cash and card direct with a UPI ID set', () => {
    const onPay = vi.fn();
    render(<PaymentDialog onPay={onPay} onCancel={() => {}} upi={upi} />);
    fireEvent.click(screen.getByRole('button', { name: /Cash Payment/ }));
    fireEvent.click(screen.getByRole('button', { name: /Card Payment/ }));
    expect(onPay.mock.calls).toEqual([['CASH'], ['CARD']]);
  });
});

describe('PaymentDialog amount', () => {
  afterEach(cleanup);

  it('shows the amount exactly as the code asks for it', () => {
    // 341.775 is 341.77499… in binary: the screen, the code and the printed bill all say 341.77.
    render(<PaymentDialog onPay={() => {}} onCancel={() => {}} upi={{ ...upi, amount: 341.775 }} />);
    fireEvent.click(screen.getByRole('button', { name: /UPI \/ QR Code/ }));
    expect(screen.getByTestId('upi-amount')).toHaveTextContent('₹341.77');
    expect(screen.getByTestId('upi-qr').getAttribute('data-upi-uri')).toContain('&am=341.77&');
  });
});
