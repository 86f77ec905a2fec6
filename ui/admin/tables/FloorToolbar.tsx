import { Search, X } from 'lucide-react';
import { SORT_OPTIONS, type SortKey, type StatusFilter, type TableCounts } from './tileOrder';

interface FloorToolbarProps {
  counts: TableCounts;
  filter: StatusFilter;
  onFilter: (filter: StatusFilter) => void;
  searchText: string;
  onSearch: (text: string) => void;
  sortKey: SortKey;
  onSort: (key: SortKey) => void;
}

const CHIPS: { filter: StatusFilter; label: string; count: keyof TableCounts }[] = [
  { filter: 'ALL', label: 'All', count: 'all' },
  { filter: 'EMPTY', label: 'Empty', count: 'empty' },
  { filter: 'OCCUPIED', label: 'Occupied', count: 'occupied' },
];

export function FloorToolbar({ counts, filter, onFilter, searchText, onSearch, sortKey, onSort }: FloorToolbarProps) {
  return (
    <div className="flex flex-col gap-3 rounded-3xl border border-line bg-surface p-3 shadow-sm md:flex-row md:items-center">
      <div className="flex gap-2">
        {CHIPS.map((chip) => (
          <button
            key={chip.filter}
            type="button"
            onClick={() => onFilter(chip.filter)}
            className={`rounded-xl px-4 py-2 text-sm font-semibold transition ${
              filter === chip.filter ? 'bg-accent text-white' : 'bg-page text-secondary hover:text-accent'
            }`}
          >
            {chip.label} ({counts[chip.count]})
          </button>
        ))}
      </div>
      <div className="relative flex-1">
        <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-secondary" />
        <input
          type="text"
          value={searchText}
          onChange={(event) => onSearch(event.target.value)}
          placeholder="Search table..."
          className="w-full rounded-xl border border-line bg-page py-2 pl-9 pr-9 text-sm outline-none focus:border-primary"
        />
        {searchText && (
          <button
            type="button"
            aria-label="Clear search"
            onClick={() => onSearch('')}
            className="absolute right-2 top-1/2 -translate-y-1/2 rounded-lg p-1 text-secondary hover:text-accent"
          >
            <X className="h-4 w-4" />
          </button>
        )}
      </div>
      <select
        aria-label="Sort tables"
        value={sortKey}
        onChange={(event) => onSort(event.target.value as SortKey)}
        className="rounded-xl border border-line bg-page px-3 py-2 text-sm font-semibold outline-none focus:border-primary"
      >
        {SORT_OPTIONS.map((option) => (
          <option key={option.key} value={option.key}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}
