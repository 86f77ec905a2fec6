import { describe, expect, it } from 'vitest';
import type { Restaurant } from '../core/types';
import { posBillPrintJob, posPrintJob, receiptPrintJob } from './printJob';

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
});
