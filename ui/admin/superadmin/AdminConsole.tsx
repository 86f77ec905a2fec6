import { Database, KeyRound, Save } from 'lucide-react';
import { Button, Card } from '../../core/ui';
import type { VenueDetail } from './useVenueDetail';

const input = 'mt-1 w-full rounded-xl border border-line bg-page px-3 py-2.5 text-sm text-accent focus:border-primary focus:outline-none';

/** The venue's name, administrator e-mail and password, and the purge of the current month. */
export function AdminConsole({ venue }: { venue: VenueDetail }) {
  return (
    <Card className="space-y-6 p-6" data-testid="admin-console">
      <h3 className="text-lg font-bold text-accent">Administrative Console</h3>

      <div className="space-y-3">
        <label className="block text-xs font-bold text-secondary">
          Restaurant Name
          <input className={input} value={venue.nameField} onChange={(event) => venue.setNameField(event.target.value)} />
        </label>
        <label className="block text-xs font-bold text-secondary">
          Admin Email Address
          <input
            type="email"
            className={input}
            value={venue.emailField}
            onChange={(event) => venue.setEmailField(event.target.value)}
          />
        </label>
        <Button className="w-full" onClick={venue.saveDetails} icon={<Save size={16} />}>
          Save Venue Details
        </Button>
      </div>

      <div className="space-y-3 border-t border-line pt-5">
        <p className="flex items-center gap-2 text-sm font-bold text-accent">
          <KeyRound size={16} /> Change Admin Password
        </p>
        <div className="flex gap-2">
          <input
            type="password"
            autoComplete="new-password"
            placeholder="New Password"
            className={`${input} mt-0`}
            value={venue.newPassword}
            onChange={(event) => venue.setNewPassword(event.target.value)}
          />
          <Button variant="accent" onClick={venue.changePassword}>
            Update
          </Button>
        </div>
      </div>

      <div className="space-y-3 border-t border-line pt-5">
        <p className="flex items-center gap-2 text-sm font-bold text-accent">
          <Database size={16} /> Data Retention
        </p>
        <Button variant="danger" className="w-full" onClick={venue.purgeCurrentMonth}>
          Purge Monthly Orders
        </Button>
        <p className="text-xs text-secondary">
          Permanently deletes all order and transaction data of this restaurant for the current month.
        </p>
      </div>
    </Card>
  );
}
