import type { DownloadExeConfig, UpdaterConfig } from '../../core/types';
import { normaliseSignature } from './signature';

// The two release configurations the release dialog saves, built from its form.

export const DEFAULT_INSTALLER_FILENAME = 'zaykora.exe';
export const DEFAULT_INSTALLER_VERSION = '0.2.9003';
export const DEFAULT_INSTALLER_SIZE = '58.4 MB';

/** The platform keys terminals look up; Linux terminals ask for "linux-x86_64". */
export const UPDATE_PLATFORM_KEYS = [
  'windows-x86_64',
  'windows-x86_64-nsis',
  'windows-x86_64-msi',
  'win64',
  'linux-x86_64',
] as const;

export function defaultInstallerUrl(webHost: string): string {
  return `${webHost}/releases/zaykora.exe`;
}

/** Everything the release dialog edits; all text. */
export interface ReleaseForm {
  otaVersion: string;
  releaseNotes: string;
  signature: string;
  packageUrl: string;
  installerUrl: string;
  installerVersion: string;
  installerSize: string;
  installerFilename: string;
}

export const EMPTY_RELEASE_FORM: ReleaseForm = {
  otaVersion: '',
  releaseNotes: '',
  signature: '',
  packageUrl: '',
  installerUrl: '',
  installerVersion: '',
  installerSize: '',
  installerFilename: '',
};

export function buildUpdaterConfig(form: ReleaseForm): UpdaterConfig {
  const signature = normaliseSignature(form.signature);
  const url = form.packageUrl.trim();
  const platforms: NonNullable<UpdaterConfig['platforms']> = {};
  for (const key of UPDATE_PLATFORM_KEYS) platforms[key] = { signature, url };
  return { version: form.otaVersion.trim(), notes: form.releaseNotes, signature, url, platforms };
}

export function buildDownloadExeConfig(form: ReleaseForm, webHost: string, now: Date): DownloadExeConfig {
  const fallbackUrl = defaultInstallerUrl(webHost);
  return {
    url: form.installerUrl.trim() || fallbackUrl,
    directUrl: fallbackUrl,
    filename: form.installerFilename || DEFAULT_INSTALLER_FILENAME,
    version: form.installerVersion.trim() || form.otaVersion.trim() || DEFAULT_INSTALLER_VERSION,
    sizeFormatted: form.installerSize || DEFAULT_INSTALLER_SIZE,
    updatedAt: now.toISOString(),
  };
}

/** "v0.3.0 | 12 MB" as the website tab shows it. */
export function installerVersionText(form: ReleaseForm): string {
  const version = form.installerVersion || form.otaVersion || DEFAULT_INSTALLER_VERSION;
  return `v${version} | ${form.installerSize || DEFAULT_INSTALLER_SIZE}`;
}

/** Whether a file name ends in the extension, ignoring case. */
export function hasExtension(fileName: string, extension: string): boolean {
  return fileName.toLowerCase().endsWith(extension);
}

export interface UploadAnswer {
  url?: string;
  version?: string;
  sizeFormatted?: string;
  filename?: string;
}

/** The form after a package upload: its address, and its version only when the field is still empty. */
export function withUploadedPackage(form: ReleaseForm, answer: UploadAnswer): ReleaseForm {
  if (!answer.url) return form;
  return {
    ...form,
    packageUrl: answer.url,
    otaVersion: answer.version && !form.otaVersion ? answer.version : form.otaVersion,
  };
}

/** The form after an installer upload: address, and version, size and file name where the answer has them. */
export function withUploadedInstaller(form: ReleaseForm, answer: UploadAnswer): ReleaseForm {
  if (!answer.url) return form;
  return {
    ...form,
    installerUrl: answer.url,
    installerVersion: answer.version || form.installerVersion,
    installerSize: answer.sizeFormatted || form.installerSize,
    installerFilename: answer.filename || form.installerFilename,
  };
}

/** The form as loaded from the stored settings; absent values become empty. */
export function releaseFormFromSettings(
  updater: UpdaterConfig | undefined,
  download: DownloadExeConfig | undefined,
): ReleaseForm {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    otaVersion: text(updater?.version),
    releaseNotes: text(updater?.notes),
    signature: text(updater?.signature),
    packageUrl: text(updater?.url),
    installerUrl: text(download?.url),
    installerVersion: text(download?.version),
    installerSize: text(download?.sizeFormatted),
    installerFilename: text(download?.filename),
  };
}
