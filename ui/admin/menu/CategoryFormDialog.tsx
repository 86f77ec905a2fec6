import { useState, type FormEvent } from 'react';
import { Button, Modal } from '../../core/ui';

interface CategoryFormDialogProps {
  open: boolean;
  name: string;
  onChange: (name: string) => void;
  onClose: () => void;
  onSubmit: () => Promise<void>;
}

export function CategoryFormDialog({ open, name, onChange, onClose, onSubmit }: CategoryFormDialogProps) {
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
    <Modal open={open} onClose={onClose} title="New Category" width="max-w-sm">
      <form onSubmit={submit} className="flex flex-col gap-4">
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Category Name
          <input
            required
            type="text"
            value={name}
            onChange={(event) => onChange(event.target.value)}
            className="rounded-xl border border-line bg-page px-3 py-2.5 font-normal outline-none focus:border-primary"
          />
        </label>
        <Button type="submit" busy={busy}>
          Create Category
        </Button>
      </form>
    </Modal>
  );
}
