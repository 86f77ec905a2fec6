// What the receipt preview shows for any stored order.
import { readBillNumber, readLineName, readMoney, readQuantity, readTableLabel } from '../core/readers';
import type { RoundingMode } from '../core/money';
import type { Order, OrderItem } from '../core/types';
import { billAmounts, type BillAmounts, type BillRow } from './billFigures';

export interface ReceiptFigures extends BillAmounts {
  moment: Date;
  billNumber: string;
  tableLabel: string;
  statusText: string;
  paymentMethod: string | null;
  rows: BillRow[];
}

/** Quantity of a receipt line: integer parse, 1 when absent. */
export const receiptQuantity = (line: OrderItem) => readQuantity(line.quantity, 1);
/** Price of a receipt line: float parse, 0 when absent. */
export const receiptPrice = (line: OrderItem) => readMoney(line.price, 0);

/** The totals are those of billAmounts, with the receipt's lines as the subtotal when none is stored. */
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
  const amounts = billAmounts(order, gstRate, rows.reduce((sum, row) => sum + row.amount, 0), mode);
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
    ...amounts,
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
