// Changes of an order go to the service in the order they were made: while a change of the order (or of
// its table) waits in the queue, or waits for attention, a further change goes into the queue behind it.
import { isOffline } from '../isOnline';
import { attentionOrderId, isReplayRunning, readAttention, readQueue, isQueuedFor, replay } from '../offline';

const POLL_MS = 50;
const WAIT_FOR_RUNNING_PASS_MS = 15000;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Lets a running replay pass end, then replays whatever is still queued (one pass; failures stay queued). */
export async function settleQueueFirst(): Promise<void> {
  if (isOffline() || readQueue().length === 0) return;
  const deadline = Date.now() + WAIT_FOR_RUNNING_PASS_MS;
  while (isReplayRunning()) {
    if (Date.now() > deadline) return;
    await wait(POLL_MS);
  }
  if (readQueue().length > 0) await replay();
}

function waitsLocally(orderId: string | null | undefined, tableId: string | null | undefined): boolean {
  if (isQueuedFor(readQueue(), orderId, tableId)) return true;
  return !!orderId && readAttention().some((item) => item.kind === 'refused' && attentionOrderId(item) === orderId);
}

/**
 * True when a change of this order must go into the queue: the terminal is offline, or an earlier change of
 * the order or its table still waits after one replay pass.
 */
export async function mustQueue(orderId: string | null | undefined, tableId: string | null | undefined): Promise<boolean> {
  if (isOffline()) return true;
  if (!waitsLocally(orderId, tableId)) return false;
  await settleQueueFirst();
  return isOffline() || waitsLocally(orderId, tableId);
}
