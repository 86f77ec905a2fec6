// Choice of the empty table an order moves to.
import { Button, Modal } from '../core/ui';
import type { Table } from '../core/types';
import { sortTablesByNumber } from './tableOrder';

export interface TransferDialogProps {
  tables: Table[];
  busy?: boolean;
  onPick: (table: Table) => void;
  onCancel: () => void;
}

export function TransferDialog({ tables, busy = false, onPick, onCancel }: TransferDialogProps) {
  const empty = sortTablesByNumber(tables.filter((table) => table.status !== 'OCCUPIED'));
  return (
    <Modal onClose={onCancel} dismissable={!busy} closeButton={false} label="Transfer Table" width="max-w-md" testId="transfer-dialog">
      <h2 className="text-xl font-bold text-accent">Transfer Table</h2>
      <p className="mb-5 text-sm text-secondary">Select an empty table to transfer to</p>
      {empty.length === 0 ? (
        <p className="py-6 text-center text-sm text-secondary">No empty tables available.</p>
      ) : (
        <div className="grid max-h-[50vh] grid-cols-3 gap-3 overflow-y-auto">
          {empty.map((table) => (
            <button
              type="button"
              key={table.id}
              disabled={busy}
              onClick={() => onPick(table)}
              data-testid={`transfer-table-${table.number}`}
              className="flex flex-col items-center rounded-2xl border-2 border-line bg-surface p-3 font-bold hover:border-success disabled:opacity-60"
            >
              <span className="text-xl">{table.number}</span>
              <span className="text-xs text-success">Empty</span>
            </button>
          ))}
        </div>
      )}
      <Button variant="ghost" onClick={onCancel} className="mt-4 w-full">
        Cancel
      </Button>
    </Modal>
  );
}
