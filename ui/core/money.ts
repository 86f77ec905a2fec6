// Bill arithmetic in integer paise for the PAISA and RUPEE rounding modes. Every product is exact
// (BigInt), every rounding is half away from zero on the exact decimal value.

/**
 * "342.00": the amount with two decimals, rounded like the printed bill's figures (the exact binary value, ties to
 * even). Bills in paise are exact either way.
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

export type RoundingMode = 'NONE' | 'PAISA' | 'RUPEE';

export const ROUNDING_MODES: readonly RoundingMode[] = ['NONE', 'PAISA', 'RUPEE'];

export interface BillPaise {
  subtotal: bigint;
  discount: bigint;
  taxable: bigint;
  cgst: bigint;
  sgst: bigint;
  tax: bigint;
  roundOff: bigint;
  net: bigint;
}

export interface PaiseLine {
  price: number | string;
  quantity: number | string;
}

/** An exact decimal: numerator / 10^scale. */
interface Decimal {
  numerator: bigint;
  scale: number;
}

const DECIMAL = /^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$/;

/** A number's shortest decimal text (or a decimal string) read exactly; anything else reads as 0. */
function readDecimal(value: number | string): Decimal {
  const text = typeof value === 'number' ? (Number.isFinite(value) ? String(value) : '0') : value.trim();
  const match = DECIMAL.exec(text);
  if (!match || (match[2] === '' && (match[3] ?? '') === '')) return { numerator: 0n, scale: 0 };
  const [, sign, whole, fraction = '', exponent = '0'] = match;
  let numerator = BigInt((whole || '0') + fraction);
  let scale = fraction.length - Number(exponent);
  if (scale < 0) {
    numerator *= 10n ** BigInt(-scale);
    scale = 0;
  }
  return { numerator: sign === '-' ? -numerator : numerator, scale };
}

const pow10 = (n: number) => 10n ** BigInt(n);

/** numerator / denominator rounded half away from zero; the denominator is positive. */
export function divideRounded(numerator: bigint, denominator: bigint): bigint {
  const negative = numerator < 0n;
  const magnitude = negative ? -numerator : numerator;
  let quotient = magnitude / denominator;
  if ((magnitude % denominator) * 2n >= denominator) quotient += 1n;
  return negative ? -quotient : quotient;
}

/** A price in rupees as paise, rounded half away from zero to the paisa: 85.5 → 8550n. */
export function toPaise(price: number | string): bigint {
  const { numerator, scale } = readDecimal(price);
  return scale <= 2 ? numerator * pow10(2 - scale) : divideRounded(numerator, pow10(scale - 2));
}

/** round_half_away(amount × percent / divisor) for a decimal percent. */
function share(amount: bigint, percent: number | string, divisor: bigint): bigint {
  const { numerator, scale } = readDecimal(percent);
  return divideRounded(amount * numerator, divisor * pow10(scale));
}

function wholeQuantity(quantity: number | string): bigint {
  const n = typeof quantity === 'number' ? Math.trunc(quantity) : parseInt(quantity, 10);
  return Number.isFinite(n) ? BigInt(n) : 0n;
}

/** Σ price_paise × quantity. */
export function subtotalPaise(lines: readonly PaiseLine[]): bigint {
  return lines.reduce((sum, line) => sum + toPaise(line.price) * wholeQuantity(line.quantity), 0n);
}

const atLeastZero = (value: bigint) => (value > 0n ? value : 0n);

/**
 * The bill from its subtotal and discount in paise: GST halves rounded each, then the mode's net. The discount is
 * held between 0 and the subtotal, the taxable amount and the tax never go below 0: no discount raises the bill or
 * takes it below zero.
 */
export function settleBill(subtotal: bigint, given: bigint, gstRate: number | string, mode: 'PAISA' | 'RUPEE'): BillPaise {
  const discount = given > subtotal ? atLeastZero(subtotal) : atLeastZero(given);
  const taxable = atLeastZero(subtotal - discount);
  const cgst = atLeastZero(share(taxable, gstRate, 200n));
  const sgst = cgst;
  const tax = cgst + sgst;
  const exact = taxable + tax;
  const net = mode === 'RUPEE' ? divideRounded(exact, 100n) * 100n : exact;
  return { subtotal, discount, taxable, cgst, sgst, tax, roundOff: net - exact, net };
}

/** The whole bill of priced lines at a coupon percent and GST rate (both in percent). */
export function billPaise(
  lines: readonly PaiseLine[],
  discountPercent: number | string,
  gstRate: number | string,
  mode: 'PAISA' | 'RUPEE',
): BillPaise {
  const subtotal = subtotalPaise(lines);
  return settleBill(subtotal, share(subtotal, discountPercent, 100n), gstRate, mode);
}

/**
 * The unrounded bill in rupees ("NONE"), under the same rule as `settleBill`: the discount held between 0 and the
 * subtotal, taxable amount and tax never below 0.
 */
export function settleUnrounded(subtotal: number, given: number, gstRate: number) {
  const discount = Math.min(Math.max(given, 0), Math.max(subtotal, 0));
  const taxable = Math.max(0, subtotal - discount);
  const tax = Math.max(0, (gstRate / 100) * taxable);
  return { discount, taxable, tax, net: taxable + tax };
}

/** Paise as rupees for display and JSON (exact for any bill below 2^53 paise). */
export const paiseToRupees = (paise: bigint): number => Number(paise) / 100;

/** The restaurant's mode; anything unknown is "NONE". */
export function readRoundingMode(value: unknown): RoundingMode {
  return value === 'PAISA' || value === 'RUPEE' ? value : 'NONE';
}

/**
 * "1234.50": an amount with two decimals, no currency sign and no grouping (CSV cells), rounded as the printed bill
 * rounds its figures so a screen never says a paisa more or less than the paper. A figure the service sent as text
 * is read as a number; anything else that is not a finite number reads as 0.
 */
export function amountText(amount: unknown): string {
  const number = typeof amount === 'number' ? amount : typeof amount === 'string' ? Number(amount) : Number.NaN;
  return twoDecimals(Number.isFinite(number) ? number : 0);
}

/** Digits in Indian groups: the last three, then pairs ("1234567" → "12,34,567"). */
function indianGroups(digits: string): string {
  if (digits.length <= 3) return digits;
  const head = digits.slice(0, -3);
  return `${head.replace(/\B(?=(\d{2})+$)/g, ',')},${digits.slice(-3)}`;
}

/**
 * "12,34,567.50" ("-0.52" below zero): `amountText` with Indian digit grouping.
 */
export function groupedAmount(amount: unknown): string {
  const [, sign, whole, fraction] = /^(-?)(\d+)\.(\d{2})$/.exec(amountText(amount)) ?? ['', '', '0', '00'];
  return `${sign}${indianGroups(whole)}.${fraction}`;
}

/** "₹12,34,567.50" ("-₹12.00" below zero): the one way a rupee figure is shown on a screen. */
export function rupees(amount: unknown): string {
  const text = groupedAmount(amount);
  return text.startsWith('-') ? `-₹${text.slice(1)}` : `₹${text}`;
}

/** A round-off amount as a bill line shows it: "₹0.22", or "- ₹0.22" when it lowers the total. */
export function roundOffText(amount: number): string {
  return amount < 0 ? `- ${rupees(-amount)}` : rupees(amount);
}
