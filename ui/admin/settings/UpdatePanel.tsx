import { Loader2 } from 'lucide-react';
import { useState } from 'react';
import { SUPPORT_EMAIL } from './settingsConfig';
import { progressTexts, splitUpdateError } from './updateState';
import { useManualUpdate } from './useManualUpdate';

function Busy({ title, subtitle, children }: { title: string; subtitle?: string; children?: React.ReactNode }) {
  return (
    <div className="rounded-2xl border border-line bg-page p-4">
      <div className="flex items-center gap-3">
        <Loader2 className="animate-spin text-primary" size={20} />
        <div>
          <p className="font-bold text-accent">{title}</p>
          {subtitle && <p className="text-xs text-secondary">{subtitle}</p>}
        </div>
      </div>
      {children}
    </div>
  );
}

function ErrorBox({ error, onRetry, onDismiss }: { error: string; onRetry: () => void; onDismiss: () => void }) {
  const [open, setOpen] = useState(false);
  const { summary, details } = splitUpdateError(error);
  return (
    <div className="rounded-2xl border border-red-200 bg-red-50 p-4" data-testid="update-error">
      <div className="flex items-start gap-3">
        <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-red-600 text-sm font-bold text-white">
          !
        </span>
        <div className="min-w-0 flex-1">
          <p className="font-bold text-red-700">Update Failed</p>
          <p className="whitespace-pre-wrap break-words text-sm text-red-700" data-testid="update-error-summary">
            {summary}
          </p>
          {details !== null && (
            <div className="mt-2">
              <button type="button" className="text-xs font-bold text-red-700 underline" onClick={() => setOpen(!open)}>
                Technical details
              </button>
              {open && (
                <pre className="mt-1 max-h-40 overflow-auto whitespace-pre-wrap rounded bg-white p-2 text-xs text-red-800" data-testid="update-error-details">
                  {details}
                </pre>
              )}
            </div>
          )}
        </div>
      </div>
      <div className="mt-3 flex gap-2">
        <button type="button" onClick={onRetry} className="rounded-xl bg-primary px-4 py-2 text-sm font-bold text-white">
          Retry Update
        </button>
        <button
          type="button"
          onClick={onDismiss}
          className="rounded-xl border border-line bg-white px-4 py-2 text-sm font-bold text-accent"
        >
          Dismiss
        </button>
      </div>
      <p className="mt-3 text-xs text-secondary">
        Need help? Contact support at{' '}
        <a className="font-bold text-primary underline" href={`mailto:${SUPPORT_EMAIL}`}>
          {SUPPORT_EMAIL}
        </a>
      </p>
    </div>
  );
}

/** Checks for a newer release through the host and installs it, showing each phase and the download progress. */
export function UpdatePanel() {
  const { state, check, reset } = useManualUpdate();
  switch (state.phase) {
    case 'idle':
      return (
        <button type="button" onClick={check} className="rounded-xl bg-accent px-4 py-2 text-sm font-bold text-white">
          Check &amp; Install Updates
        </button>
      );
    case 'checking':
      return <Busy title="Connecting to update server..." subtitle="Checking for new version" />;
    case 'downloading': {
      const texts = progressTexts(state.progress);
      return (
        <Busy title="Downloading update...">
          <div className="mt-3 h-2 w-full overflow-hidden rounded-full bg-line">
            <div className="h-full rounded-full bg-primary" style={{ width: texts.barWidth }} data-testid="update-bar" />
          </div>
          <div className="mt-2 flex justify-between text-xs text-secondary">
            <span>{texts.downloaded}</span>
            <span>{texts.total}</span>
            <span className="font-bold">{texts.percent}</span>
          </div>
        </Busy>
      );
    }
    case 'up-to-date':
      return (
        <div className="rounded-2xl border border-green-200 bg-green-50 p-4 text-sm">
          <p className="font-bold text-success">Your terminal is up to date!</p>
          <button type="button" onClick={reset} className="mt-1 text-xs font-bold text-success underline">
            Check again
          </button>
        </div>
      );
    case 'success':
      return (
        <div className="rounded-2xl border border-green-200 bg-green-50 p-4 text-sm font-bold text-success">
          Update installed! Restarting application...
        </div>
      );
    case 'error':
      return <ErrorBox error={state.error ?? ''} onRetry={check} onDismiss={reset} />;
  }
}
