import type { FormEvent } from 'react';
import { Button, DialogField, Modal, useSingleFlight } from '../../core/ui';

interface CategoryFormDialogProps {
  open: boolean;
  name: string;
  onChange: (name: string) => void;
  onClose: () => void;
  onSubmit: () => Promise<void>;
}

export function CategoryFormDialog({ open, name, onChange, onClose, onSubmit }: CategoryFormDialogProps) {
  const [send, busy] = useSingleFlight(onSubmit);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void send();
  };
  return (
    <Modal open={open} onClose={onClose} title="New Category" width="max-w-sm">
      <form onSubmit={submit} className="flex flex-col gap-4">
        <DialogField label="Category Name" required type="text" value={name} onChange={onChange} />
        <Button type="submit" busy={busy}>
          Create Category
        </Button>
      </form>
    </Modal>
  );
}
