import { describe, expect, it } from 'vitest';
import type { Order } from '../../core/types';
import { buildOrdersCsv, ordersCsvFileName } from './ordersCsv';

const HEADER =
  '"Bill Number","Order ID","Date & Time","Table","Items Ordered","Payment Method","Subtotal (Before Tax)","Tax Amount","Final Amount","Status"';

const fixedTime = (date: Date) => `T${date.toISOString()}`;

describe('orders export file name', () => {
  it('carries the UTC date of now, for admin and staff', () => {
    expect(ordersCsvFileName(false, new Date('2025-03-15T06:30:00Z'))).toBe('orders_export_2025-03-15.csv');
    // 02:00 at UTC+05:30 is still the day before in UTC.
    expect(ordersCsvFileName(true, new Date('2025-03-14T20:30:00Z'))).toBe('daily_shift_report_2025-03-14.csv');
  });
});

describe('orders export text', () => {
  it('is the header row alone when there are no orders', () => {
    expect(buildOrdersCsv([], fixedTime)).toBe(HEADER);
  });

  it('writes one quoted row per order in the order given, with no final line break', () => {
    const orders: Order[] = [
      {
        id: 'abcdef12-3456',
        billNumber: 7,
        createdAt: '2025-03-15T06:30:00.000Z',
        table: { number: '4' },
        tableNumber: '9',
        items: [
          { id: 'l1', price: 100, quantity: 2, menuItem: { name: 'Paneer "Special" Tikka' } },
          { id: 'l2', price: 40, quantity: undefined as unknown as number, menuItemName: 'Naan' },
          { id: 'l3', price: 10, quantity: 1 },
        ],
        paymentMethod: 'UPI',
        totalAmount: 250,
        taxAmount: 12.5,
        finalAmount: 262.5,
        status: 'COMPLETED',
      },
      {
        id: 'ffee0011-2233',
        billNumber: null,
        bill_number: null,
        created_at: '2025-03-15T07:00:00.000Z',
        items: [],
        total_amount: '80.50',
        tax_amount: '4.03',
        final_amount: '84.53',
        status: 'PENDING',
      },
    ];
    const text = buildOrdersCsv(orders, fixedTime);
    expect(text).toBe(
      [
        HEADER,
        '"#7","abcdef12-3456","T2025-03-15T06:30:00.000Z","4","2x Paneer ""Special"" Tikka; 1x Naan; 1x Unknown","UPI","250","12.5","262.5","COMPLETED"',
        '"#FFEE0011","ffee0011-2233","T2025-03-15T07:00:00.000Z","N/A","","OPEN","80.50","4.03","84.53","PENDING"',
      ].join('\n'),
    );
    expect(text.endsWith('\n')).toBe(false);
  });

  it('labels bill number 0 as "#0" and falls back to 0 for missing amounts', () => {
    const text = buildOrdersCsv([{ id: 'x1', bill_number: 0, tableNumber: 3, status: 'COMPLETED' }], fixedTime);
    expect(text.split('\n')[1]).toBe('"#0","x1","","3","","CASH","0","0","0","COMPLETED"');
  });
});
