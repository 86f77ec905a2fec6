import { describe, expect, it } from 'vitest';
import type { DayEndReport, Restaurant } from '../core/types';
import { dayEndPrintJob, posBillPrintJob, posPrintJob, receiptPrintJob, restaurantHeader } from './printJob';

const order = { id: 'o1', billNumber: 7 };
const base = { id: 'r1', name: 'Spice Hub', gst_number: '29ABCDE' };
const job = (restaurant: Restaurant) => ({ printerName: 'P', order, restaurant, gstRate: 5, user: null });

describe('print jobs', () => {
  it.each<[string, Partial<Restaurant>, Record<string, string>]>([
    ['nothing set: today\'s job', {}, {}],
    ['explicit NONE and empty UPI ID stay out', { upiId: '', roundingMode: 'NONE' }, {}],
    ['null UPI ID stays out', { upiId: null, roundingMode: null }, {}],
    ['UPI ID only', { upiId: 'spicehub@okaxis' }, { upiId: 'spicehub@okaxis' }],
    ['both', { upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' }, { upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' }],
    ['PAISA', { roundingMode: 'PAISA' }, { roundingMode: 'PAISA' }],
  ])('bills: %s', (_name, fields, options) => {
    const restaurant = { ...base, ...fields };
    const today = {
      printerName: 'P',
      orderJson: JSON.stringify(order),
      restaurantName: 'Spice Hub',
      gstNumber: '29ABCDE',
      gstPercent: 5,
    };
    expect(JSON.parse(JSON.stringify(posBillPrintJob(job(restaurant))))).toEqual({ ...today, ...options });
    expect(JSON.parse(JSON.stringify(receiptPrintJob(job(restaurant))))).toEqual({ ...today, ...options });
  });

  it('kitchen tickets never carry the bill options', () => {
    const kot = posPrintJob(job({ ...base, upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' }));
    expect(kot).not.toHaveProperty('upiId');
    expect(kot).not.toHaveProperty('roundingMode');
  });

  it.each<[string, Partial<Restaurant> | null, 'gst_number' | 'gstNumber', Record<string, string>]>([
    ['no restaurant loaded', null, 'gst_number', {}],
    ['empty values stay out', { name: '', address: '', phone: undefined }, 'gstNumber', {}],
    ['name and phone', { name: 'Spice Hub', phone: '98450' }, 'gstNumber', { restaurantName: 'Spice Hub', restaurantPhone: '98450' }],
    ['both GSTINs, gst_number first', { gst_number: 'A', gstNumber: 'B' }, 'gst_number', { gstNumber: 'A' }],
    ['both GSTINs, gstNumber first', { gst_number: 'A', gstNumber: 'B' }, 'gstNumber', { gstNumber: 'B' }],
    ['the other name when the first is empty', { gst_number: '', gstNumber: 'B' }, 'gst_number', { gstNumber: 'B' }],
  ])('restaurant header: %s', (_name, restaurant, gstinFirst, expected) => {
    const header = restaurantHeader(restaurant && { id: 'r1', ...restaurant }, gstinFirst);
    expect(JSON.parse(JSON.stringify(header))).toEqual(expected);
  });

  it('the day-end report carries the header with the GSTIN read as the receipt does', () => {
    const report: DayEndReport = {
      date: '2026-12-16',
      firstBillNumber: 1,
      lastBillNumber: 2,
      completedOrders: 2,
      openOrders: 0,
      grossAmount: 120,
      discountAmount: 0,
      taxableAmount: 120,
      cgstAmount: 3,
      sgstAmount: 3,
      taxAmount: 6,
      roundOffAmount: 0,
      netAmount: 126,
      byPaymentMethod: [],
      byCategory: [],
      generatedAt: '2026-12-16T22:00:00Z',
    };
    const restaurant: Restaurant = { ...base, address: 'MG Road', gstNumber: '29ZZZZZ' };
    expect(JSON.parse(JSON.stringify(dayEndPrintJob('P', report, restaurant)))).toEqual({
      printerName: 'P',
      reportJson: JSON.stringify(report),
      restaurantName: 'Spice Hub',
      restaurantAddress: 'MG Road',
      gstNumber: '29ZZZZZ',
    });
  });
});
