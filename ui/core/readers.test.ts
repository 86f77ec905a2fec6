import { describe, expect, it } from 'vitest';
import {
  readBillNumber,
  readCurrentOrderId,
  readFinalAmount,
  readGstRate,
  readLineName,
  readMoney,
  readQuantity,
  readTableLabel,
  readTaxAmount,
  readTicketBillNumber,
  readTicketTableLabel,
  readTotalAmount,
} from './readers';

const id = 'abcdef12-3456-7890-abcd-ef1234567890';

describe('bill number', () => {
  it.each([
    [{ id, billNumber: 'B-7' }, 'B-7'],
    [{ id, billNumber: 0 }, '0'],
    [{ id, billNumber: null, bill_number: 12 }, '12'],
    [{ id }, 'ABCDEF12'],
    [{}, 'N/A'],
  ])('%j -> %s', (order, expected) => {
    expect(readBillNumber(order)).toBe(expected);
  });
  it('takes the first 6 characters where asked', () => {
    expect(readBillNumber({ id }, 6)).toBe('ABCDEF');
  });
  it.each([
    [{ id, billNumber: 42 }, '42'],
    [{ id, billNumber: 0 }, 'ABCDEF12'],
    [{ id, billNumber: '' }, 'ABCDEF12'],
    [{ id, bill_number: 9 }, 'ABCDEF12'],
  ])('ticket preview %j -> %s', (order, expected) => {
    expect(readTicketBillNumber(order)).toBe(expected);
  });
});

describe('table label', () => {
  it.each([
    [{ tableName: 'T1', tableNumber: 5, table: { number: 9 } }, 'T1', 'T1'],
    [{ tableNumber: 5, table: { number: 9 } }, '5', '9'],
    [{ table: { number: 9 } }, '9', '9'],
    [{}, 'N/A', 'N/A'],
  ])('%j -> %s / ticket %s', (order, label, ticket) => {
    expect(readTableLabel(order)).toBe(label);
    expect(readTicketTableLabel(order)).toBe(ticket);
  });
});

describe('fields', () => {
  it('current order id prefers the camelCase spelling', () => {
    expect(readCurrentOrderId({ currentOrderId: 'a', current_order_id: 'b' })).toBe('a');
    expect(readCurrentOrderId({ current_order_id: 'b' })).toBe('b');
    expect(readCurrentOrderId({ currentOrderId: null })).toBeNull();
  });
  it.each([
    ['3', 0, 3],
    [2.9, 0, 2],
    [undefined, 1, 1],
    ['x', 0, 0],
  ])('quantity %j (fallback %d) -> %d', (value, fallback, expected) => {
    expect(readQuantity(value, fallback)).toBe(expected);
  });
  it.each([
    ['12.50', 12.5],
    [99, 99],
    [undefined, 0],
    ['abc', 0],
  ])('money %j -> %d', (value, expected) => {
    expect(readMoney(value)).toBe(expected);
  });
  it('amounts take camelCase first, then snake_case', () => {
    const order = { id, totalAmount: '100', total_amount: 1, tax_amount: '5.25', final_amount: 105.25 };
    expect(readTotalAmount(order)).toBe(100);
    expect(readTaxAmount(order)).toBe(5.25);
    expect(readFinalAmount(order)).toBe(105.25);
  });
  it('line names take the nested names first', () => {
    expect(readLineName({ menuItem: { name: 'A' }, menu_item: { name: 'B' }, name: 'C' })).toBe('A');
    expect(readLineName({ menu_item: { name: 'B' }, name: 'C' })).toBe('B');
    expect(readLineName({ menuItemName: 'D' })).toBe('D');
    expect(readLineName({}, 'Unknown')).toBe('Unknown');
  });
});

describe('GST rate', () => {
  it.each([
    [{ id: 'r', gstPercentage: 12 }, 12],
    [{ id: 'r', gstPercentage: '18' }, 18],
    [{ id: 'r', gst_percentage: 28 }, 28],
    [{ id: 'r', gstPercentage: 0 }, 0],
    [{ id: 'r', gstPercentage: '0' }, 0],
    [{ id: 'r' }, 5],
    [{ id: 'r', gstPercentage: null }, 5],
    [null, 5],
  ])('%j -> %d', (restaurant, expected) => {
    expect(readGstRate(restaurant)).toBe(expected);
  });
});
