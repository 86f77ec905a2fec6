// The UPI payment link that a bill's QR code holds; the printed bill's QR holds the same text.
import { twoDecimals } from './money';
export interface UpiPayment {
  upiId: string;
  payeeName: string;
  /** Rupees; written with two decimals as the bill prints its NET. */
  amount: number;
  /** The text the bill prints after "BILL NO: #". */
  billLabel: string;
}

export const UPI_ID_PATTERN = /^[A-Za-z0-9._-]{2,256}@[A-Za-z][A-Za-z0-9]{1,63}$/;
export const UPI_ID_MESSAGE = 'UPI ID must look like name@bank';

/** UTF-8 percent-encoding keeping only the RFC 3986 unreserved characters (A–Z a–z 0–9 - . _ ~). */
export function percentEncode(text: string): string {
  return encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

/** The UPI amount is written as the printed bill rounds it. */
export { twoDecimals } from './money';

export function upiPaymentUri({ upiId, payeeName, amount, billLabel }: UpiPayment): string {
  return (
    `upi://pay?pa=${percentEncode(upiId)}&pn=${percentEncode(payeeName)}&am=${twoDecimals(amount)}` +
    `&cu=INR&tn=${percentEncode(`Bill ${billLabel}`)}`
  );
}

/** The stored UPI ID of a restaurant, null when none is set. */
export function readUpiId(restaurant: { upiId?: unknown } | null | undefined): string | null {
  const value = restaurant?.upiId;
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
}

/** Whether a bill offers UPI payment: an ID is set, the order is still open and something is owed. */
export function billOffersUpi(upiId: string | null, status: unknown, net: number): upiId is string {
  return upiId !== null && status !== 'COMPLETED' && net > 0;
}
