import type { UpdateProgress } from '../../core/bridge';
import { errorText } from '../../core/errors';

export type UpdatePhase = 'idle' | 'checking' | 'downloading' | 'up-to-date' | 'success' | 'error';

export interface UpdateState {
  phase: UpdatePhase;
  error: string | null;
  progress: UpdateProgress | null;
}

export type UpdateEvent =
  | { type: 'start' }
  | { type: 'progress'; progress: UpdateProgress }
  | { type: 'finished'; installed: boolean }
  | { type: 'failed'; error: unknown }
  | { type: 'reset' };

export const INITIAL_UPDATE_STATE: UpdateState = { phase: 'idle', error: null, progress: null };

/** The update panel's phases as the check, its progress events and its outcome move them. */
export function updateReducer(state: UpdateState, event: UpdateEvent): UpdateState {
  switch (event.type) {
    case 'start':
      return { phase: 'checking', error: null, progress: null };
    case 'progress':
      return { ...state, phase: 'downloading', progress: event.progress };
    case 'finished':
      return { ...state, phase: event.installed ? 'success' : 'up-to-date' };
    case 'failed':
      return { ...state, phase: 'error', error: errorText(event.error) };
    case 'reset':
      return { ...state, phase: 'idle' };
  }
}

const MB = 1024 * 1024;

/** The texts of the download display. */
export function progressTexts(progress: UpdateProgress | null) {
  const percent = Math.max(0, Number(progress?.percent) || 0);
  const total = progress?.total;
  return {
    barWidth: `${Math.min(percent, 100).toFixed(1)}%`,
    downloaded: progress ? `${(progress.downloaded / MB).toFixed(1)} MB downloaded` : '...',
    total: total ? `${(total / MB).toFixed(1)} MB total` : '',
    percent: `${percent.toFixed(0)}%`,
  };
}

/** Splits an update error at the first line break followed by "Detail:". */
export function splitUpdateError(text: string): { summary: string; details: string | null } {
  const marker = /\r?\nDetail:/.exec(text);
  if (!marker) return { summary: text, details: null };
  return { summary: text.slice(0, marker.index), details: text.slice(marker.index + marker[0].length) };
}
