// Live state of the replay for the shell: whether a pass runs and how many entries wait.
import { create } from 'zustand';
import { countPending } from './queue';

export interface SyncStatus {
  running: boolean;
  pending: number;
}

export const useSyncStatus = create<SyncStatus>()(() => ({ running: false, pending: 0 }));

/** Recounts the stored queue into the shell's pending count. */
export function refreshPendingCount(): void {
  useSyncStatus.setState({ pending: countPending() });
}
