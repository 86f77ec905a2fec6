// The UPI payment link that a bill's QR code holds; the printed bill's QR holds the same text.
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

/**
 * "342.00": the amount with two decimals, rounded like the printed bill's NET (the exact binary value,
 * ties to even), so the code asks for what the bill says. Bills in paise are exact either way.
 */
export function twoDecimals(amount: number): string {
  const exact = Math.abs(amount).toFixed(60);
  const match = /^(\d+)\.(\d{2})(\d*)$/.exec(exact);
  if (!Number.isFinite(amount) || !match) return amount.toFixed(2);
  const [, whole, cents, rest] = match;
  let kept = BigInt(whole + cents);
  const tail = rest.replace(/0+$/, '');
  const aboveHalf = tail > '5' || (tail.startsWith('5') && tail.length > 1);
  if (aboveHalf || (tail === '5' && kept % 2n === 1n)) kept += 1n;
  const digits = kept.toString().padStart(3, '0');
  const sign = amount < 0 && kept !== 0n ? '-' : '';
  return `${sign}${digits.slice(0, -2)}.${digits.slice(-2)}`;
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
