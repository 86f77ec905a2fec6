import { describe, expect, it } from 'vitest';
import type { Order } from '../../core/types';
import { buildSalesCsv } from './salesCsv';

const HEADER = '"Order ID","Date","Table","Payment Method","Subtotal","Tax","Final Amount","Status","Items"';
const fixedTime = (date: Date) => `T${date.toISOString()}`;

describe('sales export text', () => {
  it('is the header alone without orders', () => {
    expect(buildSalesCsv([], fixedTime)).toBe(HEADER);
  });

  it('writes one row per order in the order received, quoting every cell', () => {
    const orders: Order[] = [
      {
        id: 'order-1',
        billNumber: 42,
        createdAt: '2024-02-10T08:00:00.000Z',
        table: { number: 'T4' },
        tableNumber: 9,
        paymentMethod: 'UPI',
        totalAmount: 300,
        taxAmount: 15,
        finalAmount: 315,
        status: 'COMPLETED',
        items: [
          { id: 'l1', price: 100, quantity: 2, menuItem: { name: 'Paneer "Royal" Tikka' } },
          { id: 'l2', price: 100, quantity: 1, name: 'Naan, butter' },
          { id: 'l3', price: 0, quantity: 1 },
        ],
      },
      {
        id: 'order-2',
        billNumber: 0,
        bill_number: 0,
        created_at: '2024-02-11T09:30:00.000Z',
        tableNumber: 3,
        payment_method: 'CARD',
        total_amount: '80.50',
        tax_amount: '4.03',
        final_amount: '84.53',
        status: 'PENDING',
        items: [],
      },
      { id: 'order-3', bill_number: 7, status: 'COMPLETED' },
    ];
    expect(buildSalesCsv(orders, fixedTime)).toBe(
      [
        HEADER,
        '"42","T2024-02-10T08:00:00.000Z","T4","UPI","300","15","315","COMPLETED","Paneer ""Royal"" Tikka; Naan, butter; Unknown"',
        '"order-2","T2024-02-11T09:30:00.000Z","3","CARD","80.50","4.03","84.53","PENDING",""',
        '"7","","N/A","CASH","0","0","0","COMPLETED",""',
      ].join('\n'),
    );
  });
});
