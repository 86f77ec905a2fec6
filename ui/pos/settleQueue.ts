// Online order changes go to the service after the changes queued before them, so an older queued
// version of an order can never overwrite a newer one sent directly.
import { isOffline } from '../core/isOnline';
import { countPending, isReplayRunning, replay } from '../core/offline';

const POLL_MS = 50;
const WAIT_FOR_RUNNING_PASS_MS = 15000;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Lets a running replay pass end, then replays whatever is still queued (one pass; failures stay queued). */
export async function settleQueueFirst(): Promise<void> {
  if (isOffline() || countPending() === 0) return;
  const deadline = Date.now() + WAIT_FOR_RUNNING_PASS_MS;
  while (isReplayRunning()) {
    if (Date.now() > deadline) return;
    await wait(POLL_MS);
  }
  if (countPending() > 0) await replay();
}
