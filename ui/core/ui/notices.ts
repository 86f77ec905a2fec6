// Short notices that do not block the screen: confirmations and hints that need no answer.
import { create } from 'zustand';
import { usePOSStore } from '../store';

export type NoticeTone = 'success' | 'warning';

export interface Notice {
  id: number;
  text: string;
  tone: NoticeTone;
}

/** How long a notice stays before it goes by itself. */
export const NOTICE_MS = 4000;

interface NoticeState {
  notices: Notice[];
  dismiss: (id: number) => void;
}

export const useNotices = create<NoticeState>((set) => ({
  notices: [],
  dismiss: (id) => set((state) => ({ notices: state.notices.filter((notice) => notice.id !== id) })),
}));

let nextId = 1;

/** Shows `text` for a few seconds; the screen stays usable meanwhile. */
export function notify(text: string, tone: NoticeTone = 'success'): void {
  const id = nextId++;
  useNotices.setState((state) => ({ notices: [...state.notices.slice(-2), { id, text, tone }] }));
  setTimeout(() => useNotices.getState().dismiss(id), NOTICE_MS);
}

const shownOnce = new Set<string>();

/**
 * Shows a notice the first time `key` is raised in this run of the interface (for a given signed-in user), not on
 * every repeat: a hint that something is not set up is read once, not at every print.
 */
export function notifyOnce(key: string, text: string, tone: NoticeTone = 'warning'): void {
  if (shownOnce.has(key)) return;
  shownOnce.add(key);
  notify(text, tone);
}

/** Forgets the once-only notices, so the next session hears them again. */
export function resetOnceNotices(): void {
  shownOnce.clear();
}

// A sign-out or another user's sign-in starts a new session.
usePOSStore.subscribe((state, previous) => {
  if (state.user?.id !== previous.user?.id) resetOnceNotices();
});
