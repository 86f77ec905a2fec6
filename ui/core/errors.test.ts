import { describe, expect, it } from 'vitest';
import { errorMessage, errorText } from './errors';

describe('errorText', () => {
  it.each([
    ['a thrown text', 'Signature check failed', 'Signature check failed'],
    ['an error', new Error('Disk full'), 'Disk full'],
    ['an error without a message', new Error(''), 'Error'],
    ['a plain record with a message', { message: 'Printer offline' }, 'Printer offline'],
    ['a record whose message is no text', { message: 42 }, '[object Object]'],
    ['nothing', null, 'null'],
    ['a number', 503, '503'],
  ])('reads %s', (_case, error, shown) => {
    expect(errorText(error)).toBe(shown);
  });
});

describe('errorMessage', () => {
  const failure = (data: unknown) => ({ response: { status: 400, data } });
  it.each([
    ['the service message', failure({ message: 'Coupon code already exists' }), 'Coupon code already exists'],
    ['the fixed text, not an error field', failure({ error: 'SQLITE_CONSTRAINT' }), 'Fixed text.'],
    ['the fixed text for an empty message', failure({ message: '' }), 'Fixed text.'],
    ['the fixed text for a text body', failure('Bad Gateway'), 'Fixed text.'],
    ['the fixed text without an answer', new Error('Network Error'), 'Fixed text.'],
    ['the fixed text for nothing thrown', undefined, 'Fixed text.'],
  ])('shows %s', (_case, error, shown) => {
    expect(errorMessage(error, 'Fixed text.')).toBe(shown);
  });
});
