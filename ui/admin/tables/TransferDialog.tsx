import { Users } from 'lucide-react';
import { Modal } from '../../core/ui';
import type { Table } from '../../core/types';

interface TransferDialogProps {
  open: boolean;
  candidates: Table[];
  busy: boolean;
  onChoose: (table: Table) => void;
  onClose: () => void;
}

/** Picks the empty table an order moves to. */
export function TransferDialog({ open, candidates, busy, onChoose, onClose }: TransferDialogProps) {
  return (
    <Modal open={open} onClose={onClose} width="max-w-lg">
      <h2 className="text-xl font-bold text-accent">Transfer Table</h2>
      <p className="mb-5 text-sm text-secondary">Select an empty table to move to</p>
      {candidates.length === 0 ? (
        <p className="rounded-2xl bg-page p-6 text-center text-secondary">No empty tables available</p>
      ) : (
        <div className="grid grid-cols-3 gap-3">
          {candidates.map((table) => (
            <button
              key={table.id}
              type="button"
              disabled={busy}
              data-testid="transfer-candidate"
              onClick={() => onChoose(table)}
              className="flex flex-col items-center gap-1 rounded-2xl border-2 border-line bg-surface p-4 hover:border-primary disabled:opacity-60"
            >
              <span className="text-2xl font-bold text-accent">{String(table.number)}</span>
              <span className="flex items-center gap-1 text-xs text-secondary">
                <Users className="h-3 w-3" />
                {table.capacity}
              </span>
            </button>
          ))}
        </div>
      )}
    </Modal>
  );
}
