import { Percent, Save } from 'lucide-react';
import type { RoundingMode } from '../../core/money';
import { ROUNDING_CHOICES, ROUNDING_EXPLANATIONS, type ProfileForm } from './restaurantProfile';
import { SectionBand, fieldClass } from './SectionBand';
import { SaveButton, SettingsField, SettingsInput } from './SettingsField';

interface Props {
  profile: ProfileForm;
  onChange: (profile: ProfileForm) => void;
  saving: boolean;
  onSave: () => void;
  /** Why the UPI ID was not saved, shown under the field. */
  upiError?: string | null;
}

/** The restaurant's billing profile: contact, GST data and address; the name is set by the super-administrator. */
export function RestaurantSection({ profile, onChange, saving, onSave, upiError = null }: Props) {
  const set = (field: keyof ProfileForm) => (event: { target: { value: string } }) =>
    onChange({ ...profile, [field]: event.target.value });
  return (
    <section className="rounded-3xl border border-line bg-white shadow-sm">
      <SectionBand title="Restaurant Configuration" subtitle="Manage your outlet's profile and billing data" />
      <form
        className="grid grid-cols-1 gap-5 p-6 md:grid-cols-2"
        onSubmit={(event) => {
          event.preventDefault();
          onSave();
        }}
      >
        <SettingsField id="profile-name" label="Restaurant Entity Name">
          <input id="profile-name" className={`${fieldClass} bg-page`} value={profile.name} readOnly disabled />
          <p className="mt-1 text-xs text-secondary">Controlled by Super Admin</p>
        </SettingsField>
        <SettingsInput
          id="profile-phone"
          label="Official Contact"
          placeholder="+91 00000 00000"
          value={profile.phone}
          onChange={set('phone')}
        />
        <SettingsInput
          id="profile-gst-number"
          label="GST Identification Number"
          placeholder="07AAAAA0000A1Z5"
          value={profile.gstNumber}
          onChange={set('gstNumber')}
        />
        <SettingsField id="profile-gst-rate" label="Taxation Rate (%)">
          <div className="relative">
            <input
              id="profile-gst-rate"
              type="number"
              step="0.01"
              className={`${fieldClass} pr-10`}
              value={profile.gstPercentage}
              onChange={set('gstPercentage')}
            />
            <Percent className="absolute right-3 top-1/2 -translate-y-1/2 text-secondary" size={16} />
          </div>
        </SettingsField>
        <SettingsField id="profile-upi-id" label="UPI ID">
          <input
            id="profile-upi-id"
            className={fieldClass}
            placeholder="yourname@bank"
            value={profile.upiId}
            onChange={set('upiId')}
            aria-invalid={upiError ? true : undefined}
            aria-describedby={upiError ? 'profile-upi-id-error' : undefined}
          />
          {upiError ? (
            <p id="profile-upi-id-error" role="alert" className="mt-1 text-xs font-semibold text-red-600">
              {upiError}
            </p>
          ) : (
            <p className="mt-1 text-xs text-secondary">Bills show a UPI QR code for this address; leave empty for none</p>
          )}
        </SettingsField>
        <SettingsField id="profile-rounding" label="Bill Rounding">
          <select
            id="profile-rounding"
            className={fieldClass}
            value={profile.roundingMode}
            onChange={(event) => onChange({ ...profile, roundingMode: event.target.value as RoundingMode })}
          >
            {ROUNDING_CHOICES.map(([mode, text]) => (
              <option key={mode} value={mode}>
                {text}
              </option>
            ))}
          </select>
          <p
            className={`mt-1 text-xs ${profile.roundingMode === 'NONE' ? 'font-semibold text-amber-700' : 'text-secondary'}`}
            data-testid="rounding-explanation"
          >
            {ROUNDING_EXPLANATIONS[profile.roundingMode]}
          </p>
        </SettingsField>
        <SettingsField id="profile-quick-notes" label="Quick Notes for the Kitchen">
          <input
            id="profile-quick-notes"
            className={fieldClass}
            placeholder="Less spicy, No onion, Jain, Extra butter"
            value={profile.quickNotes}
            onChange={set('quickNotes')}
          />
          <p className="mt-1 text-xs text-secondary">Separated by commas</p>
        </SettingsField>
        <SettingsField id="profile-staff-may-void" label="Staff May Remove Sent Dishes">
          <label className="flex items-center gap-2 text-sm">
            <input
              id="profile-staff-may-void"
              type="checkbox"
              checked={profile.staffMayVoid}
              onChange={(event) => onChange({ ...profile, staffMayVoid: event.target.checked })}
            />
            Staff may remove dishes the kitchen already has (with a reason)
          </label>
        </SettingsField>
        <SettingsField id="profile-address" label="Business Dispatch Address" className="md:col-span-2">
          <textarea
            id="profile-address"
            rows={3}
            className={fieldClass}
            placeholder="Full operational address..."
            value={profile.address}
            onChange={set('address')}
          />
        </SettingsField>
        <div className="md:col-span-2">
          <SaveButton saving={saving} tone="bg-primary" icon={<Save size={16} />}>
            Commit Changes
          </SaveButton>
        </div>
      </form>
    </section>
  );
}
