// The UPI payment link that a bill's QR code holds; the printed bill's QR holds the same text.
import { toPaise } from './money';

export interface UpiPayment {
  upiId: string;
  payeeName: string;
  /** Rupees; shown with two decimals, rounded half away from zero. */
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

/** "342.00": rupees with exactly two decimals. */
export function twoDecimals(amount: number): string {
  const paise = toPaise(amount);
  const sign = paise < 0n ? '-' : '';
  const magnitude = paise < 0n ? -paise : paise;
  return `${sign}${magnitude / 100n}.${String(magnitude % 100n).padStart(2, '0')}`;
}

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
