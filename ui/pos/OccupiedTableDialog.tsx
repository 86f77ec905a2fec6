// What can be done with a table that holds an order.
import { Button, Modal } from '../core/ui';
import type { Table } from '../core/types';

export interface OccupiedTableDialogProps {
  table: Table;
  /** Staff do not see the delete button. */
  canDelete: boolean;
  busy?: boolean;
  onAddMore: () => void;
  onPrintKot: () => void;
  onBill: () => void;
  onTransfer: () => void;
  onDelete: () => void;
  onCancel: () => void;
}

export function OccupiedTableDialog(props: OccupiedTableDialogProps) {
  const busy = props.busy ?? false;
  return (
    <Modal
      onClose={props.onCancel}
      dismissable={!busy}
      closeButton={false}
      label={`Table ${props.table.number}`}
      width="max-w-sm"
      testId="occupied-dialog"
    >
      <h2 className="text-xl font-bold text-accent">Table {props.table.number}</h2>
      <p className="mb-5 text-sm text-secondary">This table is currently occupied.</p>
      <div className="flex flex-col gap-2">
        <Button variant="primary" disabled={busy} onClick={props.onAddMore}>
          Add More Order
        </Button>
        <Button variant="accent" disabled={busy} onClick={props.onPrintKot}>
          Print KOT
        </Button>
        <Button variant="outline" disabled={busy} onClick={props.onBill}>
          Get Bill / Preview
        </Button>
        <Button variant="outline" disabled={busy} onClick={props.onTransfer}>
          Transfer Table
        </Button>
        {props.canDelete && (
          <Button variant="danger" disabled={busy} onClick={props.onDelete}>
            Delete Order &amp; Clear Table
          </Button>
        )}
        <Button variant="ghost" disabled={busy} onClick={props.onCancel}>
          Cancel / Go Back
        </Button>
      </div>
    </Modal>
  );
}
