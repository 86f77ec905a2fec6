// Texts of the update check's diagnostic log and progress display.
import type { UpdateProgress } from '../bridge';

const MB = 1048576;

/** "[" + local time of day + "] " + message. */
export function diagnosticLine(message: string, now: Date = new Date()): string {
  return `[${now.toLocaleTimeString()}] ${message}`;
}

/** Bytes as megabytes with one decimal. */
export function megabytes(bytes: number): string {
  return (bytes / MB).toFixed(1);
}

/** The total in megabytes, or "?" when unknown or zero. */
export function totalMegabytes(total: number | null | undefined): string {
  return total ? megabytes(total) : '?';
}

/** "Downloading update: D MB / T MB (P%)" for one progress event. */
export function progressMessage(progress: UpdateProgress): string {
  return `Downloading update: ${megabytes(progress.downloaded)} MB / ${totalMegabytes(progress.total)} MB (${progress.percent.toFixed(0)}%)`;
}

/** The progress bar's width in percent, held between 5 and 100. */
export function progressBarWidth(percent: number): number {
  return Math.min(100, Math.max(5, percent));
}

/** The version an update answer names: the answer itself when it is a text, else its `version`. */
export function versionOfUpdate(answer: unknown): string | null {
  if (!answer) return null;
  if (typeof answer === 'string') return answer;
  const version = (answer as { version?: unknown }).version;
  return version === undefined || version === null ? '' : String(version);
}
