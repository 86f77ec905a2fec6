import { Loader2, Percent, Save } from 'lucide-react';
import type { ProfileForm } from './restaurantProfile';
import { SectionBand, fieldClass, labelClass } from './SectionBand';

interface Props {
  profile: ProfileForm;
  onChange: (profile: ProfileForm) => void;
  saving: boolean;
  onSave: () => void;
}

/** The restaurant's billing profile: contact, GST data and address; the name is set by the super-administrator. */
export function RestaurantSection({ profile, onChange, saving, onSave }: Props) {
  const set = (field: keyof ProfileForm) => (event: { target: { value: string } }) =>
    onChange({ ...profile, [field]: event.target.value });
  return (
    <section className="rounded-3xl border border-[#e8e8e8] bg-white shadow-sm">
      <SectionBand title="Restaurant Configuration" subtitle="Manage your outlet's profile and billing data" />
      <form
        className="grid grid-cols-1 gap-5 p-6 md:grid-cols-2"
        onSubmit={(event) => {
          event.preventDefault();
          onSave();
        }}
      >
        <div>
          <label className={labelClass} htmlFor="profile-name">
            Restaurant Entity Name
          </label>
          <input id="profile-name" className={`${fieldClass} bg-[#fafafa]`} value={profile.name} readOnly disabled />
          <p className="mt-1 text-xs text-[#696969]">Controlled by Super Admin</p>
        </div>
        <div>
          <label className={labelClass} htmlFor="profile-phone">
            Official Contact
          </label>
          <input
            id="profile-phone"
            className={fieldClass}
            placeholder="+91 00000 00000"
            value={profile.phone}
            onChange={set('phone')}
          />
        </div>
        <div>
          <label className={labelClass} htmlFor="profile-gst-number">
            GST Identification Number
          </label>
          <input
            id="profile-gst-number"
            className={fieldClass}
            placeholder="07AAAAA0000A1Z5"
            value={profile.gstNumber}
            onChange={set('gstNumber')}
          />
        </div>
        <div>
          <label className={labelClass} htmlFor="profile-gst-rate">
            Taxation Rate (%)
          </label>
          <div className="relative">
            <input
              id="profile-gst-rate"
              type="number"
              step="0.01"
              className={`${fieldClass} pr-10`}
              value={profile.gstPercentage}
              onChange={set('gstPercentage')}
            />
            <Percent className="absolute right-3 top-1/2 -translate-y-1/2 text-[#696969]" size={16} />
          </div>
        </div>
        <div className="md:col-span-2">
          <label className={labelClass} htmlFor="profile-address">
            Business Dispatch Address
          </label>
          <textarea
            id="profile-address"
            rows={3}
            className={fieldClass}
            placeholder="Full operational address..."
            value={profile.address}
            onChange={set('address')}
          />
        </div>
        <div className="md:col-span-2">
          <button
            type="submit"
            disabled={saving}
            className="flex items-center gap-2 rounded-xl bg-primary px-5 py-2.5 text-sm font-bold text-white disabled:opacity-60"
          >
            {saving ? (
              <Loader2 className="animate-spin" size={16} aria-label="Saving" />
            ) : (
              <>
                <Save size={16} /> Commit Changes
              </>
            )}
          </button>
        </div>
      </form>
    </section>
  );
}
