import { describe, expect, it } from 'vitest';
import { billOffersUpi, percentEncode, twoDecimals, UPI_ID_PATTERN, upiPaymentUri } from './upiPayment';

describe('UPI payment link', () => {
  it.each([
    [
      'plain',
      { upiId: 'spicehub@okaxis', payeeName: 'SpiceHub', amount: 342, billLabel: '57' },
      'upi://pay?pa=spicehub%40okaxis&pn=SpiceHub&am=342.00&cu=INR&tn=Bill%2057',
    ],
    [
      'spaces and ampersand',
      { upiId: 'a.b-c_d@ybl', payeeName: 'Dal & Roti House', amount: 104.9895, billLabel: 'OFF-1234' },
      'upi://pay?pa=a.b-c_d%40ybl&pn=Dal%20%26%20Roti%20House&am=104.99&cu=INR&tn=Bill%20OFF-1234',
    ],
    [
      'non-ASCII as UTF-8',
      { upiId: 'cafe@upi', payeeName: 'Café Déjà ₹', amount: 0.5, billLabel: 'AB12CD34' },
      'upi://pay?pa=cafe%40upi&pn=Caf%C3%A9%20D%C3%A9j%C3%A0%20%E2%82%B9&am=0.50&cu=INR&tn=Bill%20AB12CD34',
    ],
    [
      'reserved marks encoded too',
      { upiId: 'x~y@bank', payeeName: "Joe's (Best)! *Grill*/+=?#", amount: 1.5, billLabel: '7' },
      "upi://pay?pa=x~y%40bank&pn=Joe%27s%20%28Best%29%21%20%2AGrill%2A%2F%2B%3D%3F%23&am=1.50&cu=INR&tn=Bill%207",
    ],
  ])('%s', (_name, payment, uri) => {
    expect(upiPaymentUri(payment)).toBe(uri);
  });

  it('keeps exactly the unreserved characters', () => {
    const unreserved = 'AZaz09-._~';
    expect(percentEncode(unreserved)).toBe(unreserved);
    expect(percentEncode(' !"#$%&\'()*+,/:;<=>?@[]')).toBe('%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5D');
  });

  // As the bill prints NET: the double's exact value rounded, ties (exactly representable) to even.
  it.each([
    [342, '342.00'],
    [0.1 + 0.2, '0.30'],
    [12345678.9, '12345678.90'],
    [-0.22, '-0.22'],
    [341.775, '341.77'], // 341.77499999… in binary
    [325.5 * 1.05, '341.78'], // 341.77500000000003
    [1.005, '1.00'], // 1.00499999… in binary
    [0.125, '0.12'],
    [0.375, '0.38'],
    [0.995, '0.99'],
    [9.995000000000001, '10.00'],
    [-0.001, '0.00'],
  ])('amount %s → %s', (amount, text) => expect(twoDecimals(amount)).toBe(text));
});

describe('UPI ID rule', () => {
  it.each([
    ['spicehub@okaxis', true],
    ['a.b-c_d@ybl', true],
    ['98765.43210@paytm', true],
    ['x@ybl', false],
    ['name@1bank', false],
    ['name@b', false],
    ['name@bank.in', false],
    ['na me@bank', false],
    ['name', false],
    ['a@b@c', false],
  ])('%s → %s', (id, valid) => expect(UPI_ID_PATTERN.test(id)).toBe(valid));
});

describe('when a bill offers UPI', () => {
  it.each([
    ['shop@upi', 'PENDING', 10, true],
    ['shop@upi', undefined, 10, true],
    ['shop@upi', 'COMPLETED', 10, false],
    ['shop@upi', 'PENDING', 0, false],
    [null, 'PENDING', 10, false],
  ])('%s, %s, %s → %s', (upiId, status, net, offered) => expect(billOffersUpi(upiId, status, net)).toBe(offered));
});
