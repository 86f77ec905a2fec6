// One replayer per terminal: windows and tabs of one profile share the queue, and two passes at once would
// send one change twice. The Web Locks API decides where the web view has it; elsewhere a lease in local
// storage (renewed while the pass runs, and taken over once it lapses, so a closed window does not
// keep it) does.
import { newId } from '../ids';

export const REPLAY_LOCK_NAME = 'zaykora-offline-replay';
export const REPLAY_LEASE_KEY = 'offline_replay_lease';
/** How long a lease holds without being renewed. */
export const LEASE_MS = 10000;

interface Lease {
  holder: string;
  until: number;
}

/** This window's name in the lease. */
const thisWindow = newId();

function readLease(): Lease | null {
  try {
    const lease = JSON.parse(localStorage.getItem(REPLAY_LEASE_KEY) ?? 'null') as Lease | null;
    return lease && typeof lease.holder === 'string' && typeof lease.until === 'number' ? lease : null;
  } catch {
    return null;
  }
}

/** Takes or renews the lease for `holder`; answers whether it holds it now. */
export function takeLease(holder: string = thisWindow, now: number = Date.now()): boolean {
  const lease = readLease();
  if (lease && lease.holder !== holder && lease.until > now) return false;
  try {
    localStorage.setItem(REPLAY_LEASE_KEY, JSON.stringify({ holder, until: now + LEASE_MS }));
  } catch {
    return false;
  }
  // Another window may have written between the read and the write: the last write holds it.
  return readLease()?.holder === holder;
}

/** Gives the lease up when `holder` holds it. */
export function releaseLease(holder: string = thisWindow): void {
  if (readLease()?.holder === holder) localStorage.removeItem(REPLAY_LEASE_KEY);
}

type LockManagerLike = {
  request: (name: string, options: { ifAvailable: boolean }, work: (lock: unknown) => Promise<void>) => Promise<unknown>;
};

function lockManager(): LockManagerLike | null {
  const locks = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
  return locks && typeof locks.request === 'function' ? locks : null;
}

/**
 * Runs `work` when no other window of this terminal replays; answers whether it ran. Nobody waits for
 * the lock: the window holding it sends what is queued.
 */
export async function withReplayLock(work: () => Promise<void>): Promise<boolean> {
  const locks = lockManager();
  if (locks) {
    let ran = false;
    await locks.request(REPLAY_LOCK_NAME, { ifAvailable: true }, async (lock) => {
      if (!lock) return;
      ran = true;
      await work();
    });
    return ran;
  }
  if (!takeLease()) return false;
  const renew = setInterval(() => takeLease(), LEASE_MS / 3);
  try {
    await work();
    return true;
  } finally {
    clearInterval(renew);
    releaseLease();
  }
}
