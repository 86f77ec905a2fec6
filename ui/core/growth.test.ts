import { describe, expect, it } from 'vitest';
import { growth } from './growth';

describe('growth', () => {
  it.each([
    [112, 100, { text: '+12.0%', rising: true }],
    [95, 100, { text: '-5.0%', rising: false }],
    [100, 100, { text: '0.0%', rising: true }],
    [0, 250, { text: '-100.0%', rising: false }],
    [1, 3, { text: '-66.7%', rising: false }],
    ['540.75', '525', { text: '+3.0%', rising: true }],
    [100.0004, 100, { text: '0.0%', rising: true }],
  ])('%s against %s is %j', (current, previous, expected) => {
    expect(growth(current, previous)).toEqual(expected);
  });

  it.each([[0], [undefined], [null], ['n/a']])('has no figure against %j', (previous) => {
    expect(growth(500, previous)).toBeNull();
  });
});
