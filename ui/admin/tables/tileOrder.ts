import { compareTableNumbers } from '../../core/tableOrder';
import type { Table } from '../../core/types';

export type StatusFilter = 'ALL' | 'EMPTY' | 'OCCUPIED';
export type SortKey = 'AZ' | 'ZA' | 'RECENT' | 'CAPACITY_DESC' | 'CAPACITY_ASC';

export const SORT_OPTIONS: { key: SortKey; label: string }[] = [
  { key: 'AZ', label: 'Sort: A - Z' },
  { key: 'ZA', label: 'Sort: Z - A' },
  { key: 'RECENT', label: 'Sort: Recent' },
  { key: 'CAPACITY_DESC', label: 'Capacity: High' },
  { key: 'CAPACITY_ASC', label: 'Capacity: Low' },
];

export interface TableCounts {
  all: number;
  empty: number;
  occupied: number;
}

export function countTables(tables: Table[]): TableCounts {
  return {
    all: tables.length,
    empty: tables.filter((t) => t.status === 'EMPTY').length,
    occupied: tables.filter((t) => t.status === 'OCCUPIED').length,
  };
}

const label = (table: Table): string => String(table.number ?? '');
const capacity = (table: Table): number => Number(table.capacity ?? 0);

function createdTime(table: Table): number {
  const text = table.createdAt ?? table.created_at;
  const time = text ? new Date(text).getTime() : 0;
  return Number.isNaN(time) ? 0 : time;
}

const comparators: Record<SortKey, (a: Table, b: Table) => number> = {
  AZ: (a, b) => compareTableNumbers(label(a), label(b)),
  ZA: (a, b) => compareTableNumbers(label(b), label(a)),
  RECENT: (a, b) => createdTime(b) - createdTime(a) || String(b.id).localeCompare(String(a.id)),
  CAPACITY_DESC: (a, b) => capacity(b) - capacity(a) || compareTableNumbers(label(a), label(b)),
  CAPACITY_ASC: (a, b) => capacity(a) - capacity(b) || compareTableNumbers(label(a), label(b)),
};

/** A table matches when its label (lower case) or its capacity contains the lower-cased text as typed. */
export function matchesSearch(table: Table, searchText: string): boolean {
  if (searchText.trim() === '') return true;
  const needle = searchText.toLowerCase();
  return label(table).toLowerCase().includes(needle) || String(table.capacity ?? '').includes(needle);
}

/** The tiles to show: searched, filtered by status, then sorted. */
export function visibleTables(tables: Table[], searchText: string, filter: StatusFilter, sortKey: SortKey): Table[] {
  return tables
    .filter((t) => matchesSearch(t, searchText))
    .filter((t) => filter === 'ALL' || t.status === filter)
    .sort(comparators[sortKey]);
}
