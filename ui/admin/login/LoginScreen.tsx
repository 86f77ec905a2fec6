import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { ArrowRight, Lock, Mail, type LucideIcon } from 'lucide-react';
import { authApi, systemSettingsApi } from '../../core/api';
import { landingPathFor } from '../../core/shell/navigation';
import { usePOSStore } from '../../core/store';
import { currentServiceAddress, isUnreachable, unreachableText } from '../../core/serviceAddress';
import { writeToken } from '../../core/storageKeys';
import { Spinner, useSingleFlight } from '../../core/ui';

export const LOGIN_FAILED_TEXT = 'Invalid email or password';
export const DEFAULT_SUPPORT_NUMBER = '+1-800-000-0000';

interface IconFieldProps {
  id: string;
  label: string;
  icon: LucideIcon;
  type: 'email' | 'password';
  autoComplete: string;
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
}

/** A required, labelled input with its icon inside on the left. */
function IconField({ id, label, icon: Icon, type, autoComplete, value, onChange, placeholder }: IconFieldProps) {
  return (
    <div>
      <label htmlFor={id} className="mb-1.5 block text-sm font-semibold text-accent">
        {label}
      </label>
      <div className="relative">
        <Icon className="pointer-events-none absolute left-3.5 top-1/2 h-5 w-5 -translate-y-1/2 text-secondary" />
        <input
          id={id}
          type={type}
          required
          autoComplete={autoComplete}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          placeholder={placeholder}
          className="w-full rounded-xl border border-line bg-page py-3 pl-11 pr-4 outline-none focus:border-primary focus:bg-surface"
        />
      </div>
    </div>
  );
}

/** Signs a user in with e-mail and password and sends them to their role's start screen. */
export function LoginScreen() {
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [supportNumber, setSupportNumber] = useState('');
  const settingsAsked = useRef(false);

  useEffect(() => {
    if (settingsAsked.current) return;
    settingsAsked.current = true;
    systemSettingsApi
      .getSettings()
      .then(({ data }) => {
        if (data?.supportNumber) setSupportNumber(data.supportNumber);
      })
      .catch((failure) => console.error('Failed to load system settings', failure));
  }, []);

  const [signIn, busy] = useSingleFlight(async () => {
    setError('');
    try {
      const { data } = await authApi.login({ email, password });
      const token = data?.access_token || data?.token;
      if (!data?.user || !token) throw new Error('Sign-in answer without user or token');
      writeToken(token);
      usePOSStore.getState().setUser(data.user);
      navigate(landingPathFor(data.user.role as string));
    } catch (failure) {
      console.error('Sign-in failed:', failure);
      // A terminal pointed at the wrong address must not blame the password.
      setError(isUnreachable(failure) ? unreachableText(currentServiceAddress()) : LOGIN_FAILED_TEXT);
    }
  });

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    void signIn();
  };

  return (
    <div className="flex min-h-full items-center justify-center bg-page px-4 py-10">
      <div className="w-full max-w-md">
        <div className="mb-8 text-center">
          <img src="/logo.png" alt="Zaykora Logo" className="mx-auto mb-4 h-20 w-20 rounded-2xl shadow-sm" />
          <h1 className="text-4xl font-black text-accent">Zaykora</h1>
          <p className="mt-1 text-secondary">Log in to your POS terminal</p>
        </div>
        <div className="rounded-3xl border border-line bg-surface p-8 shadow-sm">
          <form onSubmit={submit} className="space-y-5">
            {error && (
              <div role="alert" className="rounded-xl border border-red-200 bg-red-50 px-4 py-3 text-sm font-medium text-primary">
                {error}
              </div>
            )}
            <IconField
              id="login-email"
              label="Email Address"
              icon={Mail}
              type="email"
              autoComplete="username"
              value={email}
              onChange={setEmail}
              placeholder="admin@restaurant.com"
            />
            <IconField
              id="login-password"
              label="Password"
              icon={Lock}
              type="password"
              autoComplete="current-password"
              value={password}
              onChange={setPassword}
              placeholder="••••••••"
            />
            <button
              type="submit"
              disabled={busy}
              aria-label={busy ? 'Signing in' : undefined}
              className="flex w-full items-center justify-center gap-2 rounded-xl bg-primary py-3.5 font-bold text-white shadow-sm transition hover:bg-primary-dark disabled:cursor-not-allowed disabled:opacity-70"
            >
              {busy ? (
                <Spinner className="h-5 w-5" label="Signing in" />
              ) : (
                <>
                  Sign In <ArrowRight className="h-5 w-5" />
                </>
              )}
            </button>
          </form>
        </div>
        <p className="mt-6 text-center text-sm text-secondary">
          {'Need help? '}
          <span className="font-semibold text-accent">
            {'Call '}
            {supportNumber || DEFAULT_SUPPORT_NUMBER}
          </span>
        </p>
      </div>
    </div>
  );
}
