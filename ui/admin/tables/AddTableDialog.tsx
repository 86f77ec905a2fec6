import { useState, type FormEvent } from 'react';
import { Button, Modal } from '../../core/ui';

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
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    try {
      await onSubmit();
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal open={open} onClose={onClose} width="max-w-md">
      <h2 className="text-xl font-bold text-accent">New Table</h2>
      <p className="mb-5 text-sm text-secondary">Add to Main Dining Section</p>
      <form onSubmit={submit} className="flex flex-col gap-4">
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Table Number / Label
          <input
            required
            type="text"
            value={form.label}
            onChange={(event) => onChange({ ...form, label: event.target.value })}
            placeholder="e.g. 01, T-5"
            className="rounded-xl border border-line bg-page px-3 py-2.5 font-normal outline-none focus:border-primary"
          />
        </label>
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Seating Capacity
          <input
            required
            type="number"
            min={1}
            step={1}
            value={form.capacity}
            onChange={(event) => onChange({ ...form, capacity: event.target.value })}
            className="rounded-xl border border-line bg-page px-3 py-2.5 font-normal outline-none focus:border-primary"
          />
        </label>
        <Button type="submit" busy={busy}>
          Add Table
        </Button>
      </form>
    </Modal>
  );
}
