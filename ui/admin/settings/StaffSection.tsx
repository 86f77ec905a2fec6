import { Loader2, Search, Trash2, UserPlus } from 'lucide-react';
import type { User } from '../../core/types';
import { fieldClass } from './SectionBand';
import { SettingsInput } from './SettingsField';
import { STAFF_MAIL_DOMAIN } from './settingsConfig';
import { staffLoginEmail } from './staffLogin';

export interface StaffForm {
  name: string;
  email: string;
  password: string;
}

export const EMPTY_STAFF_FORM: StaffForm = { name: '', email: '', password: '' };

/** Accounts whose name or e-mail contains the search text, ignoring case. */
export function filterStaff(staff: User[], search: string): User[] {
  const needle = search.toLowerCase();
  return staff.filter(
    (member) =>
      (member.name ?? '').toLowerCase().includes(needle) || (member.email ?? '').toLowerCase().includes(needle),
  );
}

interface Props {
  staff: User[];
  form: StaffForm;
  onFormChange: (form: StaffForm) => void;
  creating: boolean;
  onCreate: () => void;
  search: string;
  onSearchChange: (search: string) => void;
  deletingId: string | null;
  onDelete: (member: User) => void;
  /** What names the restaurant in its staff logins: its short code, else (older services) its name. */
  loginCode: string;
  currentUserId?: string;
}

/** New staff accounts with the login address they will get, and the list of the restaurant's accounts. */
export function StaffSection(props: Props) {
  const { form, onFormChange } = props;
  const set = (field: keyof StaffForm) => (event: { target: { value: string } }) =>
    onFormChange({ ...form, [field]: event.target.value });
  const shown = filterStaff(props.staff, props.search);
  return (
    <div className="space-y-6">
      <section className="rounded-3xl border border-line bg-white shadow-sm">
        <h2 className="px-6 pt-5 text-lg font-bold text-accent">Create Staff Account</h2>
        <form
          className="grid grid-cols-1 gap-4 p-6 md:grid-cols-4"
          onSubmit={(event) => {
            event.preventDefault();
            props.onCreate();
          }}
        >
          <SettingsInput id="staff-name" label="Name" required placeholder="Staff Name" value={form.name} onChange={set('name')} />
          <SettingsInput
            id="staff-email"
            label="Username / Email Prefix"
            required
            placeholder="e.g. cashier"
            value={form.email}
            onChange={set('email')}
          />
          <SettingsInput
            id="staff-password"
            label="Password"
            required
            type="password"
            placeholder="******"
            value={form.password}
            onChange={set('password')}
          />
          <div className="flex items-end">
            <button
              type="submit"
              disabled={props.creating}
              className="flex w-full items-center justify-center gap-2 rounded-xl bg-primary px-4 py-2.5 text-sm font-bold text-white disabled:opacity-60"
            >
              {props.creating ? <Loader2 className="animate-spin" size={16} /> : <UserPlus size={16} />}
              Add Staff
            </button>
          </div>
          {form.email !== '' && (
            <p className="text-sm text-secondary md:col-span-4" data-testid="generated-email">
              Generated Login Email:{' '}
              <span className="font-bold text-accent">
                {staffLoginEmail(form.email, props.loginCode, STAFF_MAIL_DOMAIN)}
              </span>
            </p>
          )}
        </form>
      </section>

      <section className="rounded-3xl border border-line bg-white p-6 shadow-sm">
        <div className="relative mb-4">
          <Search className="absolute left-3 top-1/2 -translate-y-1/2 text-secondary" size={16} />
          <input
            className={`${fieldClass} pl-9`}
            placeholder="Search staff by name or email..."
            value={props.search}
            onChange={(event) => props.onSearchChange(event.target.value)}
          />
        </div>
        <div className="overflow-x-auto">
          <table className="w-full text-left text-sm">
            <thead>
              <tr className="text-xs uppercase tracking-wide text-secondary">
                {['Name', 'Email', 'Role', 'Actions'].map((column) => (
                  <th key={column} className="px-3 py-2 font-semibold">
                    {column}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((member) => (
                <tr key={member.id} className="border-t border-line" data-testid="staff-row">
                  <td className="px-3 py-2.5 font-semibold text-accent">{member.name}</td>
                  <td className="px-3 py-2.5 text-secondary">{member.email}</td>
                  <td className="px-3 py-2.5">
                    <span
                      className={`rounded-full px-2.5 py-0.5 text-xs font-bold ${
                        member.role === 'ADMIN' ? 'bg-amber-100 text-amber-700' : 'bg-blue-100 text-blue-700'
                      }`}
                    >
                      {member.role}
                    </span>
                  </td>
                  <td className="px-3 py-2.5">
                    {member.id !== props.currentUserId && (
                      <button
                        type="button"
                        disabled={props.deletingId !== null}
                        onClick={() => props.onDelete(member)}
                        className="flex items-center gap-1 rounded-lg px-2 py-1 text-xs font-bold text-red-600 hover:bg-red-50 disabled:opacity-50"
                      >
                        <Trash2 size={14} /> Delete
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </section>
    </div>
  );
}
