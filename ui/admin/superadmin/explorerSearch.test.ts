import { describe, expect, it } from 'vitest';
import type { Restaurant } from '../../core/types';
import { filterVenues } from './explorerSearch';

const venues: Restaurant[] = [
  { id: 'a', name: 'spice hub', address: '12 MG Road, Pune', users: [{ id: 'u1', email: 'asha@spicehub.in' }] },
  {
    id: 'b',
    name: 'Tandoor House',
    address: 'Park Street, Kolkata',
    users: [{ id: 'u2', email: 'owner@tandoor.co' }, { id: 'u3', email: 'cashier.RAVI@staff.zaykora.local' }],
  },
  { id: 'c', name: 'Dosa Point' },
];

const ids = (search: string) => filterVenues(venues, search).map((venue) => venue.id);

describe('explorer search', () => {
  it.each([
    ['', ['a', 'b', 'c']],
    ['SPICE', ['a']],
    ['pune', ['a']],
    ['tandoor.co', ['b']],
    ['@spicehub', ['a']],
    ['ravi@staff', ['b']], // any user of the restaurant, compared in lower case
    ['dosa', ['c']], // a restaurant without address or users
    ['nowhere', []],
  ])('%j finds %j', (search, expected) => {
    expect(ids(search)).toEqual(expected);
  });
});
