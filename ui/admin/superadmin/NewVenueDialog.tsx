import { useState, type FormEvent } from 'react';
import { Rocket } from 'lucide-react';
import { restaurantApi } from '../../core/api';
import { Button, Modal, useSingleFlight } from '../../core/ui';

const EMPTY_VENUE = { name: '', address: '', adminEmail: '', adminPassword: '', adminName: 'Owner' };
const input = 'mt-1 w-full rounded-xl border border-line bg-page px-3 py-2.5 text-sm text-accent focus:border-primary focus:outline-none';

/** "New Venue": a restaurant together with its administrator account. */
export function NewVenueDialog({ open, onClose, onCreated }: { open: boolean; onClose: () => void; onCreated: () => Promise<void> }) {
  const [venue, setVenue] = useState(EMPTY_VENUE);
  // The administrator's password is never kept once the dialog is left or refused.
  const forgetPassword = () => setVenue((current) => ({ ...current, adminPassword: '' }));
  const close = () => {
    forgetPassword();
    onClose();
  };
  const set = (field: keyof typeof EMPTY_VENUE) => (value: string) => setVenue((current) => ({ ...current, [field]: value }));

  const [deploy, busy] = useSingleFlight(async () => {
    try {
      await restaurantApi.create({ ...venue, adminName: 'Owner' });
    } catch (error) {
      console.error('Failed to create restaurant', error);
      alert('Failed to create restaurant');
      forgetPassword();
      return;
    }
    setVenue(EMPTY_VENUE);
    onClose();
    await onCreated();
    alert('Restaurant and Admin account created successfully!');
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void deploy();
  };

  return (
    <Modal open={open} onClose={close} title="New Venue">
      <form className="space-y-3" onSubmit={submit}>
        <label className="block text-xs font-bold text-secondary">
          Restaurant Name
          <input required className={input} value={venue.name} onChange={(event) => set('name')(event.target.value)} />
        </label>
        <label className="block text-xs font-bold text-secondary">
          Full Address
          <input className={input} value={venue.address} onChange={(event) => set('address')(event.target.value)} />
        </label>
        <label className="block text-xs font-bold text-secondary">
          Admin Email
          <input
            type="email"
            required
            className={input}
            value={venue.adminEmail}
            onChange={(event) => set('adminEmail')(event.target.value)}
          />
        </label>
        <label className="block text-xs font-bold text-secondary">
          Password
          <input
            type="password"
            required
            autoComplete="new-password"
            className={input}
            value={venue.adminPassword}
            onChange={(event) => set('adminPassword')(event.target.value)}
          />
        </label>
        <Button type="submit" className="w-full" busy={busy} icon={<Rocket size={16} />}>
          Deploy Venue
        </Button>
      </form>
    </Modal>
  );
}
