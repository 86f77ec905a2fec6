import { describe, expect, it } from 'vitest';
import type { Table } from '../../core/types';
import { countTables, visibleTables, type SortKey } from './tileOrder';

const t = (id: string, number: string, capacity: number, status = 'EMPTY', createdAt?: string): Table => ({
  id,
  number,
  capacity,
  status,
  ...(createdAt ? { createdAt } : {}),
});

describe('tile order', () => {
  const floor = [
    t('a', 'T-10', 2, 'OCCUPIED', '2024-05-01T10:00:00Z'),
    t('b', 'T-2', 6, 'EMPTY', '2024-05-03T10:00:00Z'),
    t('c', 't-1', 4, 'EMPTY'),
    t('d', 'Patio', 6, 'CLEANING', '2024-05-03T10:00:00Z'),
  ];
  const labels = (tables: Table[]) => tables.map((x) => x.number);

  it.each<[SortKey, string[]]>([
    ['AZ', ['Patio', 't-1', 'T-2', 'T-10']],
    ['ZA', ['T-10', 'T-2', 't-1', 'Patio']],
    // newest first; the two equal times by id descending; the table without a time last
    ['RECENT', ['Patio', 'T-2', 'T-10', 't-1']],
    ['CAPACITY_DESC', ['Patio', 'T-2', 't-1', 'T-10']],
    ['CAPACITY_ASC', ['T-10', 't-1', 'Patio', 'T-2']],
  ])('sort %s', (key, expected) => {
    expect(labels(visibleTables(floor, '', 'ALL', key))).toEqual(expected);
  });

  it('sorts T-10, T-2, t-1 as t-1, T-2, T-10 and reads created_at', () => {
    expect(labels(visibleTables([t('1', 'T-10', 2), t('2', 'T-2', 2), t('3', 't-1', 2)], '', 'ALL', 'AZ'))).toEqual([
      't-1',
      'T-2',
      'T-10',
    ]);
    const snake = [{ ...t('x', 'A', 2), created_at: '2024-01-02T00:00:00Z' }, t('y', 'B', 2, 'EMPTY', '2024-01-01T00:00:00Z')];
    expect(labels(visibleTables(snake, '', 'ALL', 'RECENT'))).toEqual(['A', 'B']);
  });

  it.each([
    ['4 finds label or capacity containing a 4', '4', ['t-1', 'T-40']],
    ['search ignores case', 'PAT', ['Patio']],
    ['blanks only show every table', '   ', ['Patio', 't-1', 'T-2', 'T-10', 'T-40']],
    ['the typed text keeps its blanks', 't-1 ', []],
  ])('search: %s', (_name, text, expected) => {
    const tables = [...floor, t('e', 'T-40', 2)];
    expect(labels(visibleTables(tables, text, 'ALL', 'AZ'))).toEqual(expected);
  });

  it('filters by status and counts unknown statuses in All only', () => {
    expect(labels(visibleTables(floor, '', 'EMPTY', 'AZ'))).toEqual(['t-1', 'T-2']);
    expect(labels(visibleTables(floor, '', 'OCCUPIED', 'AZ'))).toEqual(['T-10']);
    expect(countTables(floor)).toEqual({ all: 4, empty: 2, occupied: 1 });
  });
});
