// Choice of the empty table an order moves to, on the POS screen and on the floor screen. The two screens
// list and draw the candidates their own way (the looks below); picking, cancelling and waiting are the same.
import { Users } from 'lucide-react';
import { sortTablesByNumber } from '../core/tableOrder';
import type { Table } from '../core/types';
import { Button, EmptyTableGrid, Modal } from '../core/ui';
import type { OrderScreen } from './orderActions';

interface TransferLook {
  subtitle: string;
  noneText: string;
  width: string;
  /** The tables the order may move to, in the order shown. */
  candidates: (tables: Table[], fromTableId: string | null | undefined) => Table[];
  /** A "Cancel" button under the tables; else the dialog's own close button. */
  cancelButton: boolean;
}

const LOOKS: Record<OrderScreen, TransferLook> = {
  pos: {
    subtitle: 'Select an empty table to transfer to',
    noneText: 'No empty tables available.',
    width: 'max-w-md',
    candidates: (tables) => sortTablesByNumber(tables.filter((table) => table.status !== 'OCCUPIED')),
    cancelButton: true,
  },
  floor: {
    subtitle: 'Select an empty table to move to',
    noneText: 'No empty tables available',
    width: 'max-w-lg',
    candidates: (tables, fromTableId) => tables.filter((table) => table.status === 'EMPTY' && table.id !== fromTableId),
    cancelButton: false,
  },
};

export interface TransferDialogProps {
  screen: OrderScreen;
  /** Every table of the restaurant; the dialog picks the candidates. */
  tables: Table[];
  /** The table the order is on now. */
  fromTableId?: string | null;
  /** Absent means open. */
  open?: boolean;
  /** A transfer is under way: the tables wait and the dialog stays. */
  busy?: boolean;
  onPick: (table: Table) => void;
  onCancel: () => void;
}

/** The floor's candidates: label and seats. */
function CapacityGrid({ tables, busy, noneText, onPick }: { tables: Table[]; busy: boolean; noneText: string; onPick: (table: Table) => void }) {
  if (tables.length === 0) return <p className="rounded-2xl bg-page p-6 text-center text-secondary">{noneText}</p>;
  return (
    <div className="grid grid-cols-3 gap-3">
      {tables.map((table) => (
        <button
          key={table.id}
          type="button"
          disabled={busy}
          data-testid="transfer-candidate"
          onClick={() => onPick(table)}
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
  );
}

export function TransferDialog({ screen, tables, fromTableId, open = true, busy = false, onPick, onCancel }: TransferDialogProps) {
  const look = LOOKS[screen];
  const candidates = look.candidates(tables, fromTableId);
  return (
    <Modal
      open={open}
      onClose={onCancel}
      dismissable={!busy}
      closeButton={!look.cancelButton}
      label="Transfer Table"
      width={look.width}
      testId="transfer-dialog"
    >
      <h2 className="text-xl font-bold text-accent">Transfer Table</h2>
      <p className="mb-5 text-sm text-secondary">{look.subtitle}</p>
      {screen === 'pos' ? (
        <EmptyTableGrid tables={candidates} busy={busy} noneText={look.noneText} testIdPrefix="transfer-table" onPick={onPick} />
      ) : (
        <CapacityGrid tables={candidates} busy={busy} noneText={look.noneText} onPick={onPick} />
      )}
      {look.cancelButton && (
        <Button variant="ghost" onClick={onCancel} className="mt-4 w-full">
          Cancel
        </Button>
      )}
    </Modal>
  );
}
