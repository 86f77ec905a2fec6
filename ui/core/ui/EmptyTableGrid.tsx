// The empty tables an order can move to, one button each.
import type { Table } from '../types';

export interface EmptyTableGridProps {
  tables: Table[];
  busy: boolean;
  /** Shown when there is no empty table. */
  noneText: string;
  /** Each button's test id is `${testIdPrefix}-${table number}`. */
  testIdPrefix: string;
  onPick: (table: Table) => void;
}

export function EmptyTableGrid({ tables, busy, noneText, testIdPrefix, onPick }: EmptyTableGridProps) {
  if (tables.length === 0) return <p className="py-6 text-center text-sm text-secondary">{noneText}</p>;
  return (
    <div className="grid max-h-[50vh] grid-cols-3 gap-3 overflow-y-auto">
      {tables.map((table) => (
        <button
          type="button"
          key={table.id}
          disabled={busy}
          onClick={() => onPick(table)}
          data-testid={`${testIdPrefix}-${table.number}`}
          className="flex flex-col items-center rounded-2xl border-2 border-line bg-surface p-3 font-bold hover:border-success disabled:opacity-60"
        >
          <span className="text-xl">{table.number}</span>
          <span className="text-xs text-success">Empty</span>
        </button>
      ))}
    </div>
  );
}
