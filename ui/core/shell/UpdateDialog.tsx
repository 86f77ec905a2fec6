import { useState } from 'react';
import { Download } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { Spinner } from '../ui/Spinner';
import { megabytes, progressBarWidth, totalMegabytes } from './diagnostics';
import type { UpdateCheckState } from './useUpdateCheck';

/** The update prompt: versions, install with progress, and the diagnostic log with a copy button. */
export function UpdateDialog({ update }: { update: UpdateCheckState }) {
  const [showLogs, setShowLogs] = useState(false);
  if (!update.dialogOpen) return null;
  const { appVersion, newVersion, installing, installError, progress, diagnostics } = update;

  const copyLogs = async () => {
    try {
      await navigator.clipboard.writeText(diagnostics.join('\n'));
    } catch (error) {
      // Saying "copied" when nothing was copied would mislead support.
      console.error('Clipboard write failed:', error);
      window.alert('Failed to copy logs to clipboard.');
      return;
    }
    window.alert('Update logs copied to clipboard!');
  };

  return (
    // While the update installs the dialog cannot be dismissed: it shows the progress until the restart.
    <Modal onClose={update.closeDialog} dismissable={!installing} layer="top" label="Update Available!" width="max-w-md" className="p-8">
      <div className="mb-4 flex justify-center">
        <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-primary-light text-primary">
          {installing ? <Spinner className="h-8 w-8" label="Installing" /> : <Download className="h-8 w-8 animate-bounce" />}
        </div>
      </div>
      <h2 className="text-center text-2xl font-bold text-accent">Update Available!</h2>
      <div className="my-4 flex justify-center gap-2 text-xs font-bold">
        <span className="rounded-full border border-line bg-page px-3 py-1 text-secondary">Current: v{appVersion}</span>
        <span className="rounded-full bg-primary-light px-3 py-1 text-primary">New: v{newVersion}</span>
      </div>

      {installing ? (
        <div className="space-y-3 text-center">
          <p className="text-sm text-secondary">
            Downloading and installing update package... Please keep the application open. The application will
            restart automatically.
          </p>
          {progress ? (
            <>
              <div className="flex justify-between text-xs font-bold text-accent">
                <span>
                  {megabytes(progress.downloaded)} MB / {totalMegabytes(progress.total)} MB
                </span>
                <span>{progress.percent.toFixed(0)}%</span>
              </div>
              <div className="h-2 overflow-hidden rounded-full bg-page">
                <div className="h-full rounded-full bg-primary transition-all" style={{ width: `${progressBarWidth(progress.percent)}%` }} />
              </div>
            </>
          ) : (
            <div className="h-2 overflow-hidden rounded-full bg-page">
              <div className="h-full w-2/3 animate-pulse rounded-full bg-primary" />
            </div>
          )}
        </div>
      ) : (
        <div className="space-y-4">
          <p className="text-center text-sm text-secondary">
            A new software update (v{newVersion}) is ready for your Zaykora Terminal. Click below to install and restart
            automatically.
          </p>
          {installError && (
            <div className="rounded-xl border border-red-200 bg-red-50 p-3 text-sm text-red-700">
              <p className="font-bold">❌ Update failed</p>
              <p className="break-words">{installError}</p>
            </div>
          )}
          <div className="flex gap-3">
            <button
              type="button"
              onClick={update.closeDialog}
              className="flex-1 rounded-xl border border-line px-4 py-3 text-sm font-bold text-secondary hover:bg-page"
            >
              Close
            </button>
            <button
              type="button"
              onClick={() => void update.install()}
              disabled={installing}
              className="flex-1 rounded-xl bg-primary px-4 py-3 text-sm font-bold text-white shadow-sm hover:bg-primary-dark disabled:opacity-60"
            >
              Install Update Now
            </button>
          </div>
        </div>
      )}

      <div className="mt-6 border-t border-line pt-4">
        <button
          type="button"
          onClick={() => setShowLogs((shown) => !shown)}
          className="w-full text-center text-xs font-bold text-secondary hover:text-accent"
        >
          {'📋 '}
          {showLogs ? 'Hide Diagnostic Logs' : 'View Diagnostic Logs'} {showLogs ? '▲' : '▼'}
        </button>
        {showLogs && (
          <div className="mt-3 space-y-2">
            <div className="max-h-40 overflow-y-auto rounded-xl bg-accent p-3 font-mono text-[11px] leading-relaxed text-green-300">
              {diagnostics.length === 0 ? (
                <p className="text-gray-400">No diagnostic logs recorded yet.</p>
              ) : (
                diagnostics.map((line, i) => <p key={i}>{line}</p>)
              )}
            </div>
            <button
              type="button"
              onClick={() => void copyLogs()}
              className="w-full rounded-xl border border-line py-2 text-xs font-bold text-secondary hover:bg-page"
            >
              📄 Copy logs to clipboard
            </button>
          </div>
        )}
      </div>
    </Modal>
  );
}
