import type { FormEvent } from 'react';
import { Button, DialogField, Modal, useSingleFlight } from '../../core/ui';

export interface NewTableForm {
  label: string;
  capacity: string;
}

export const INITIAL_TABLE_FORM: NewTableForm = { label: '', capacity: '4' };

interface AddTableDialogProps {
  open: boolean;
  form: NewTableForm;
  onChange: (form: NewTableForm) => void;
  onClose: () => void;
  onSubmit: () => Promise<void>;
}

export function AddTableDialog({ open, form, onChange, onClose, onSubmit }: AddTableDialogProps) {
  const [send, busy] = useSingleFlight(onSubmit);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void send();
  };
  return (
    <Modal open={open} onClose={onClose} width="max-w-md">
      <h2 className="text-xl font-bold text-accent">New Table</h2>
      <p className="mb-5 text-sm text-secondary">Add to Main Dining Section</p>
      <form onSubmit={submit} className="flex flex-col gap-4">
        <DialogField
          label="Table Number / Label"
          required
          type="text"
          value={form.label}
          onChange={(label) => onChange({ ...form, label })}
          placeholder="e.g. 01, T-5"
        />
        <DialogField
          label="Seating Capacity"
          required
          type="number"
          min={1}
          step={1}
          value={form.capacity}
          onChange={(capacity) => onChange({ ...form, capacity })}
        />
        <Button type="submit" busy={busy}>
          Add Table
        </Button>
      </form>
    </Modal>
  );
}
