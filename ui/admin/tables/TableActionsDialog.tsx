import { ArrowRightLeft, ChefHat, PlusCircle, Receipt, Trash2 } from 'lucide-react';
import { Button, Modal } from '../../core/ui';
import type { Table } from '../../core/types';

interface TableActionsDialogProps {
  table: Table | null;
  open: boolean;
  canDeleteOrder: boolean;
  onAddMore: () => void;
  onPrintKot: () => Promise<void>;
  onBill: () => Promise<void>;
  onTransfer: () => void;
  onDeleteOrder: () => Promise<void>;
  onCancel: () => void;
}

/** What can be done with an occupied table. */
export function TableActionsDialog(props: TableActionsDialogProps) {
  const { table, open, canDeleteOrder } = props;
  return (
    <Modal open={open && table !== null} onClose={props.onCancel} width="max-w-sm">
      <h2 className="text-2xl font-bold text-accent">Table {String(table?.number ?? '')}</h2>
      <p className="mb-5 text-sm text-secondary">This table is currently occupied.</p>
      <div className="flex flex-col gap-2">
        <Button icon={<PlusCircle className="h-4 w-4" />} onClick={props.onAddMore}>
          Add More Order
        </Button>
        <Button variant="accent" icon={<ChefHat className="h-4 w-4" />} onClick={props.onPrintKot}>
          Print KOT
        </Button>
        <Button variant="outline" icon={<Receipt className="h-4 w-4" />} onClick={props.onBill}>
          Get Bill / Preview
        </Button>
        <Button variant="outline" icon={<ArrowRightLeft className="h-4 w-4" />} onClick={props.onTransfer}>
          Transfer Table
        </Button>
        {canDeleteOrder && (
          <Button variant="danger" icon={<Trash2 className="h-4 w-4" />} onClick={props.onDeleteOrder}>
            Delete Order & Clear Table
          </Button>
        )}
        <Button variant="ghost" onClick={props.onCancel}>
          Cancel / Go Back
        </Button>
      </div>
    </Modal>
  );
}
