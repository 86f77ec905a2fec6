import { useEffect, useState } from 'react';
import { OFFLINE_ORDER_QUEUED } from '../offline/events';
import { replay, scheduleReplay } from '../offline/replay';
import { requeueOfflineOrders } from '../offline/requeue';
import { refreshPendingCount } from '../offline/syncStatus';
import { usePOSStore } from '../store';

export const RECOUNT_INTERVAL_MS = 4000;

/** How soon after a change is queued while online its pass starts (changes made together go in one pass). */
export const REPLAY_AFTER_QUEUED_MS = 300;

/**
 * The shell's start-up re-queue and its online/offline wiring: a replay starts at start-up, on coming
 * online, and soon after a change is queued while online; the queue is recounted now, on every offline
 * change, on another sign-in, on storage changes of other windows and every 4000 ms. Answers the online flag.
 */
export function useConnectivity(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    requeueOfflineOrders();
    scheduleReplay();
    const queued = () => {
      refreshPendingCount();
      if (navigator.onLine) scheduleReplay(REPLAY_AFTER_QUEUED_MS);
    };
    const goOnline = () => {
      setOnline(true);
      void replay();
    };
    const goOffline = () => setOnline(false);
    window.addEventListener('online', goOnline);
    window.addEventListener('offline', goOffline);
    window.addEventListener(OFFLINE_ORDER_QUEUED, queued);
    window.addEventListener('storage', refreshPendingCount);
    // The count is the signed-in restaurant's: another sign-in counts again at once.
    const signedIn = usePOSStore.subscribe((state, before) => {
      if (state.user !== before.user) refreshPendingCount();
    });
    refreshPendingCount();
    const timer = window.setInterval(refreshPendingCount, RECOUNT_INTERVAL_MS);
    return () => {
      signedIn();
      window.removeEventListener('online', goOnline);
      window.removeEventListener('offline', goOffline);
      window.removeEventListener(OFFLINE_ORDER_QUEUED, queued);
      window.removeEventListener('storage', refreshPendingCount);
      window.clearInterval(timer);
    };
  }, []);
  return online;
}
