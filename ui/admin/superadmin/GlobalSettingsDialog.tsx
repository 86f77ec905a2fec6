import type { FormEvent } from 'react';
import { systemSettingsApi } from '../../core/api';
import { Button, Modal, useSingleFlight } from '../../core/ui';

interface GlobalSettingsDialogProps {
  open: boolean;
  onClose: () => void;
  supportNumber: string;
  onSupportNumber: (value: string) => void;
  /** False until the stored settings are in: the field stays disabled so nothing typed is overwritten. */
  loaded: boolean;
}

/** "Global Settings": the support number every terminal's login screen shows. */
export function GlobalSettingsDialog({ open, onClose, supportNumber, onSupportNumber, loaded }: GlobalSettingsDialogProps) {
  const [saveOnce, saving] = useSingleFlight(async () => {
    try {
      await systemSettingsApi.updateSettings({ supportNumber });
      alert('Global settings updated successfully');
      onClose();
    } catch (error) {
      console.error('Failed to update system settings', error);
      alert('Failed to update system settings');
    }
  });
  const save = (event: FormEvent) => {
    event.preventDefault();
    void saveOnce();
  };

  return (
    <Modal open={open} onClose={onClose} title="Global Settings">
      <form className="space-y-4" onSubmit={save}>
        <fieldset disabled={!loaded} aria-busy={!loaded} className="min-w-0 space-y-4">
        <label className="block text-xs font-bold text-secondary">
          Support Contact Number
          <input
            required
            type="text"
            placeholder="+1-800-000-0000"
            value={supportNumber}
            onChange={(event) => onSupportNumber(event.target.value)}
            className="mt-1 w-full rounded-xl border border-line bg-page px-3 py-2.5 text-sm text-accent focus:border-primary focus:outline-none"
          />
        </label>
        <p className="text-xs text-secondary">This number will be displayed on the login screen across all terminals.</p>
        <Button type="submit" className="w-full" busy={saving}>
          Save Settings
        </Button>
        </fieldset>
      </form>
    </Modal>
  );
}
