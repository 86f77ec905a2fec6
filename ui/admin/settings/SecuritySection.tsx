import { Eye, EyeOff, ShieldCheck } from 'lucide-react';
import { useState } from 'react';
import { userApi } from '../../core/api';
import { useSingleFlight } from '../../core/ui';
import { passwordProblem } from './passwordRules';
import { SectionBand, fieldClass } from './SectionBand';
import { SaveButton, SettingsField, SettingsInput } from './SettingsField';

/** The signed-in user's own password change. */
export function SecuritySection({ userId }: { userId?: string }) {
  const [form, setForm] = useState({ currentPassword: '', newPassword: '', confirmPassword: '' });
  const [showPassword, setShowPassword] = useState(false);

  const [save, saving] = useSingleFlight(async () => {
    const problem = passwordProblem(form.newPassword, form.confirmPassword);
    if (problem) {
      alert(problem);
      return;
    }
    try {
      // The service changes one's own password only with the current one.
      await userApi.updatePassword(userId ?? '', {
        password: form.newPassword,
        currentPassword: form.currentPassword,
      });
      setForm({ currentPassword: '', newPassword: '', confirmPassword: '' });
      alert('Password updated successfully!');
    } catch {
      alert('Failed to change password');
    }
  });

  return (
    <section className="rounded-3xl border border-line bg-white shadow-sm">
      <SectionBand title="Account Security" subtitle="Update your access password" />
      <form
        className="grid grid-cols-1 gap-5 p-6 md:grid-cols-2"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <SettingsInput
          id="current-password"
          label="Current Access Key"
          required
          type="password"
          autoComplete="current-password"
          placeholder="Current password"
          value={form.currentPassword}
          onChange={(event) => setForm({ ...form, currentPassword: event.target.value })}
        />
        <SettingsField id="new-password" label="New Access Key">
          <div className="relative">
            <input
              id="new-password"
              required
              type={showPassword ? 'text' : 'password'}
              className={`${fieldClass} pr-10`}
              placeholder="Minimum 6 characters"
              value={form.newPassword}
              onChange={(event) => setForm({ ...form, newPassword: event.target.value })}
            />
            <button
              type="button"
              aria-label={showPassword ? 'Hide password' : 'Show password'}
              onClick={() => setShowPassword(!showPassword)}
              className="absolute right-3 top-1/2 -translate-y-1/2 text-secondary"
            >
              {showPassword ? <EyeOff size={16} /> : <Eye size={16} />}
            </button>
          </div>
        </SettingsField>
        <SettingsInput
          id="confirm-password"
          label="Confirm Identity Key"
          required
          type="password"
          placeholder="Repeat new password"
          value={form.confirmPassword}
          onChange={(event) => setForm({ ...form, confirmPassword: event.target.value })}
        />
        <div className="md:col-span-2">
          <SaveButton saving={saving} tone="bg-accent" icon={<ShieldCheck size={16} />}>
            Update Key
          </SaveButton>
        </div>
      </form>
    </section>
  );
}
