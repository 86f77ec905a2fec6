import { useCallback, useEffect, useState } from 'react';
import {
  checkHostUpdateAvailable,
  getAppVersion,
  isHost,
  listenUpdateProgress,
  triggerHostUpdate,
  type UpdateProgress,
} from '../bridge';
import { errorText } from '../errors';
import { useSingleFlight } from '../ui/useSingleFlight';
import { diagnosticLine, progressMessage, versionOfUpdate } from './diagnostics';

export const UPDATE_CHECK_DELAY_MS = 3000;
export const INSTALL_FAILED_TEXT = 'No update was found on server or installation failed.';

export interface UpdateCheckState {
  appVersion: string;
  newVersion: string | null;
  dialogOpen: boolean;
  installing: boolean;
  installError: string | null;
  diagnostics: string[];
  progress: UpdateProgress | null;
  closeDialog: () => void;
  install: () => Promise<void>;
}

/** Options for tests: the host check and its delay. */
export interface UpdateCheckOptions {
  host?: boolean;
  delayMs?: number;
}

/**
 * The shell's version query, the host's update check 3000 ms after start with its diagnostic log, the
 * progress subscription and the install flow.
 */
export function useUpdateCheck({ host = isHost, delayMs = UPDATE_CHECK_DELAY_MS }: UpdateCheckOptions = {}): UpdateCheckState {
  const [appVersion, setAppVersion] = useState('0.2.7');
  const [newVersion, setNewVersion] = useState<string | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  // After a successful install the dialog shows "installing" until the host restarts the program.
  const [restarting, setRestarting] = useState(false);
  const [installError, setInstallError] = useState<string | null>(null);
  const [diagnostics, setDiagnostics] = useState<string[]>([]);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);

  const log = useCallback((message: string) => {
    setDiagnostics((lines) => [...lines, diagnosticLine(message)]);
  }, []);

  useEffect(() => {
    let alive = true;
    let unlisten: (() => void) | null = null;
    let timer: number | undefined;
    getAppVersion().then((version) => alive && setAppVersion(version));
    if (host) {
      listenUpdateProgress((event) => {
        if (!alive) return;
        setProgress(event);
        log(progressMessage(event));
      }).then((stop) => {
        if (alive) unlisten = stop;
        else stop();
      });
      log('Checking for available OTA updates...');
      timer = window.setTimeout(async () => {
        try {
          const answer = await checkHostUpdateAvailable();
          if (!alive) return;
          const version = versionOfUpdate(answer);
          if (version !== null) {
            log(`New update detected: v${version}`);
            setNewVersion(version);
            setDialogOpen(true);
          } else {
            log('No new updates found. System is up to date.');
          }
        } catch (error) {
          console.error('Failed to check for auto-updates:', error);
          if (alive) log(`Error checking updates: ${errorText(error)}`);
        }
      }, delayMs);
    }
    return () => {
      alive = false;
      if (timer !== undefined) window.clearTimeout(timer);
      unlisten?.();
    };
  }, [host, delayMs, log]);

  const [install, running] = useSingleFlight(
    useCallback(async () => {
      if (restarting) return;
      setInstallError(null);
      log('Starting download and installation of update package...');
      try {
        const installed = await triggerHostUpdate();
        if (installed) {
          log('Update installed successfully. Application restarting...');
          setRestarting(true);
          return;
        }
        setInstallError(INSTALL_FAILED_TEXT);
        log(`FAILED: ${INSTALL_FAILED_TEXT}`);
      } catch (error) {
        const text = errorText(error);
        log(`FATAL ERROR: ${text}`);
        setInstallError(text);
      }
    }, [log, restarting]),
  );
  const installing = running || restarting;

  const closeDialog = useCallback(() => setDialogOpen(false), []);

  return { appVersion, newVersion, dialogOpen, installing, installError, diagnostics, progress, closeDialog, install };
}
