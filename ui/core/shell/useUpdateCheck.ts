import { useCallback, useEffect, useRef, useState } from 'react';
import {
  checkHostUpdateAvailable,
  getAppVersion,
  isHost,
  listenUpdateProgress,
  triggerHostUpdate,
  type UpdateProgress,
} from '../bridge';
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
  const [installing, setInstalling] = useState(false);
  const [installError, setInstallError] = useState<string | null>(null);
  const [diagnostics, setDiagnostics] = useState<string[]>([]);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const installingRef = useRef(false);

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
          if (alive) log(`Error checking updates: ${(error as Error)?.message ?? String(error)}`);
        }
      }, delayMs);
    }
    return () => {
      alive = false;
      if (timer !== undefined) window.clearTimeout(timer);
      unlisten?.();
    };
  }, [host, delayMs, log]);

  const install = useCallback(async () => {
    if (installingRef.current) return;
    installingRef.current = true;
    setInstalling(true);
    setInstallError(null);
    log('Starting download and installation of update package...');
    try {
      const installed = await triggerHostUpdate();
      if (installed) {
        log('Update installed successfully. Application restarting...');
        return; // stays installing until the host restarts the program
      }
      setInstallError(INSTALL_FAILED_TEXT);
      log(`FAILED: ${INSTALL_FAILED_TEXT}`);
    } catch (error) {
      const text = (error instanceof Error && error.message) || String(error);
      log(`FATAL ERROR: ${text}`);
      setInstallError(text);
    }
    installingRef.current = false;
    setInstalling(false);
  }, [log]);

  const closeDialog = useCallback(() => setDialogOpen(false), []);

  return { appVersion, newVersion, dialogOpen, installing, installError, diagnostics, progress, closeDialog, install };
}
