// Full-screen choice of a table: every table in number order, occupied ones in red.
import { X } from 'lucide-react';
import type { Table } from '../core/types';
import { Modal } from '../core/ui';
import { sortTablesByNumber } from '../core/tableOrder';

export interface TablePickerProps {
  tables: Table[];
  onPick: (table: Table) => void;
  onClose: () => void;
}

export function TablePicker({ tables, onPick, onClose }: TablePickerProps) {
  return (
    <Modal onClose={onClose} layout="sheet" closeButton={false} label="Select a Table" testId="table-picker">
      <div className="mx-auto flex w-full max-w-5xl items-start justify-between">
        <div>
          <h2 className="text-2xl font-black text-accent">Select a Table</h2>
          <p className="text-sm text-secondary">Pick an empty table or manage an occupied one</p>
        </div>
        <button type="button" title="Close" aria-label="Close" onClick={onClose} className="rounded-xl p-2 text-secondary hover:bg-surface">
          <X className="h-6 w-6" />
        </button>
      </div>
      <div className="mx-auto mt-6 grid w-full max-w-5xl flex-1 auto-rows-min grid-cols-3 gap-4 overflow-y-auto sm:grid-cols-4 md:grid-cols-6">
        {sortTablesByNumber(tables).map((table) => {
          const occupied = table.status === 'OCCUPIED';
          return (
            <button
              type="button"
              key={table.id}
              onClick={() => onPick(table)}
              data-testid={`pick-table-${table.number}`}
              className={`flex aspect-square flex-col items-center justify-center rounded-2xl border-2 font-bold transition hover:scale-105 ${
                occupied ? 'border-primary bg-primary-light text-primary' : 'border-line bg-surface text-accent hover:border-success'
              }`}
            >
              <span className="text-2xl">{table.number}</span>
              <span className={`text-xs ${occupied ? 'text-primary' : 'text-success'}`}>{occupied ? 'Occupied' : 'Empty'}</span>
            </button>
          );
        })}
      </div>
    </Modal>
  );
}
