// Choice of the empty table an order moves to.
import { Button, EmptyTableGrid, Modal } from '../core/ui';
import type { Table } from '../core/types';
import { sortTablesByNumber } from '../core/tableOrder';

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
      <EmptyTableGrid tables={empty} busy={busy} noneText="No empty tables available." testIdPrefix="transfer-table" onPick={onPick} />
      <Button variant="ghost" onClick={onCancel} className="mt-4 w-full">
        Cancel
      </Button>
    </Modal>
  );
}
