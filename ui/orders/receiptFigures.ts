// What the receipt preview shows for any stored order.
import {
  readAmount,
  readBillNumber,
  readDiscountAmount,
  readLineName,
  readMoney,
  readQuantity,
  readTableLabel,
} from '../core/readers';
import { paiseToRupees, settleBill, toPaise, type RoundingMode } from '../core/money';
import type { Order, OrderItem } from '../core/types';
import type { BillAmounts, BillRow } from './billFigures';

/**
 * `roundOff` is the rounded net minus the exact one: stored by the service, else what the mode makes of the
 * figures; `halfRate` has one decimal: "2.5", "6.0".
 */
export interface ReceiptFigures extends BillAmounts {
  moment: Date;
  billNumber: string;
  tableLabel: string;
  statusText: string;
  paymentMethod: string | null;
  rows: BillRow[];
  taxable: number;
}

const present = (value: unknown) => value !== undefined && value !== null;

/** Quantity of a receipt line: integer parse, 1 when absent. */
export const receiptQuantity = (line: OrderItem) => readQuantity(line.quantity, 1);
/** Price of a receipt line: float parse, 0 when absent. */
export const receiptPrice = (line: OrderItem) => readMoney(line.price, 0);

/**
 * Stored figures come first; what is missing is worked out in the restaurant's mode (a "PAISA" or "RUPEE"
 * restaurant's missing tax and net in paise from the subtotal and discount).
 */
export function receiptFigures(
  order: Order,
  gstRate: number,
  now: Date = new Date(),
  mode: RoundingMode = 'NONE',
): ReceiptFigures {
  const lines = order.items ?? [];
  const rows = lines.map((line) => {
    const quantity = receiptQuantity(line);
    const price = receiptPrice(line);
    return {
      name: readLineName(line as Record<string, unknown>, 'Item').toUpperCase(),
      quantity,
      price,
      amount: price * quantity,
    };
  });
  const subtotal =
    present(order.totalAmount) || present(order.total_amount)
      ? readAmount(order, 'totalAmount', 'total_amount')
      : rows.reduce((sum, row) => sum + row.amount, 0);
  const discount = readDiscountAmount(order);
  const taxable = Math.max(0, subtotal - discount);
  const settled = mode === 'NONE' ? null : settleBill(toPaise(subtotal), toPaise(discount), gstRate, mode);
  const taxStored = present(order.taxAmount) || present(order.tax_amount);
  const tax = taxStored
    ? readAmount(order, 'taxAmount', 'tax_amount')
    : settled
      ? paiseToRupees(settled.tax)
      : (gstRate / 100) * taxable;
  const net =
    present(order.finalAmount) || present(order.final_amount)
      ? readAmount(order, 'finalAmount', 'final_amount')
      : settled
        ? paiseToRupees(settled.net)
        : taxable + tax;
  const half = !taxStored && settled ? paiseToRupees(settled.cgst) : tax / 2;
  const cgst = present(order.cgstAmount) ? readMoney(order.cgstAmount) : half;
  const sgst = present(order.sgstAmount) ? readMoney(order.sgstAmount) : half;
  const computedRoundOff = settled && !taxStored ? paiseToRupees(settled.roundOff) : 0;
  const roundOff = present(order.roundOffAmount) ? readMoney(order.roundOffAmount) : computedRoundOff;
  const when = order.createdAt || order.created_at || order.time;
  const parsed = when ? new Date(when) : now;
  const method = order.paymentMethod || order.payment_method;
  return {
    moment: Number.isNaN(parsed.getTime()) ? now : parsed,
    billNumber: readBillNumber(order),
    tableLabel: readTableLabel(order),
    statusText: order.status === 'COMPLETED' ? 'PAID / COMPLETED' : String(order.status ?? ''),
    paymentMethod: method ? String(method) : null,
    rows,
    subtotal,
    discount,
    taxable,
    tax,
    cgst,
    sgst,
    roundOff,
    net,
    halfRate: (gstRate / 2).toFixed(1),
  };
}

/** The order as sent to the bill printer: bill number and table label set, lines with parsed numbers. */
export function receiptPrintOrder(order: Order): Order {
  return {
    ...order,
    billNumber: order.billNumber,
    tableName: readTableLabel(order),
    items: (order.items ?? []).map((line) => ({ ...line, quantity: receiptQuantity(line), price: receiptPrice(line) })),
  };
}
