import type { SystemSettings } from '../../core/types';
import { errorMessage, errorText } from '../../core/errors';

// The release dialog's check of the update endpoint, written against small functions so it runs
// the same against the service and in tests.

export interface DiagnosisResult {
  status: 'success' | 'error';
  logs: string[];
  data?: unknown;
}

export interface DiagnosisDeps {
  getSettings: () => Promise<{ data: SystemSettings }>;
  /** GET of the update check for target "windows-x86_64" from version "0.0.0". */
  checkEndpoint: () => Promise<{ status: number; data: unknown }>;
  /** A plain HEAD request; answers the status. */
  head: (url: string) => Promise<number>;
  /** The clock shown in the log lines. */
  clock?: () => string;
}

const localTime = () => new Date().toLocaleTimeString();

/** The service's message of a failed call, else the error's own text. */
function failureText(error: unknown): string {
  return errorMessage(error, errorText(error));
}

export async function runOtaDiagnosis(packageUrl: string, deps: DiagnosisDeps): Promise<DiagnosisResult> {
  const clock = deps.clock ?? localTime;
  const logs: string[] = [];
  const log = (line: string) => logs.push(`[${clock()}] ${line}`);
  log('Starting OTA Endpoint Diagnostics...');
  let data: unknown;
  try {
    log('Fetching system settings from /api/system-settings...');
    const { data: settings } = await deps.getSettings();
    const config = settings?.updaterConfig;
    if (config) {
      log(`✅ Config stored in DB: Version v${config.version}`);
      log(`URL: ${config.url}`);
      log(`Signature length: ${config.signature ? config.signature.length : 0} chars`);
    } else {
      log('❌ WARNING: No updaterConfig found in system_settings database table!');
    }

    log("Testing updater check endpoint for target 'windows-x86_64' from version '0.0.0'...");
    const answer = await deps.checkEndpoint();
    data = answer.data;
    if (answer.status === 204) {
      log('⚠️ Endpoint returned 204 (No Update). Check if version in DB is higher than 0.0.0.');
    } else if (answer.status === 200) {
      const manifest = (answer.data ?? {}) as { version?: unknown; platforms?: Record<string, unknown> };
      log('✅ Endpoint returned 200 (Update Available)!');
      log(`Response version: ${manifest.version}`);
      const matched = !!manifest.platforms && typeof manifest.platforms === 'object' && 'windows-x86_64' in manifest.platforms;
      log(`Target platform matched: ${matched ? 'YES' : 'NO'}`);
    }
  } catch (error) {
    log(`❌ Diagnostics Failed: ${failureText(error)}`);
    return { status: 'error', logs };
  }

  if (packageUrl) {
    log(`Testing reachability of ZIP file at ${packageUrl}...`);
    try {
      const status = await deps.head(packageUrl);
      if (status >= 200 && status < 300) log('✅ Update ZIP file is public and reachable (HTTP 200)');
      else log(`❌ Update ZIP file check returned HTTP ${status}`);
    } catch (error) {
      log(`⚠️ ZIP reachability check error: ${errorText(error)}`);
    }
  }
  return { status: 'success', logs, data };
}
