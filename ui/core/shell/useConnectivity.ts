import { useEffect, useState } from 'react';
import { OFFLINE_ORDER_QUEUED } from '../offline/events';
import { replay } from '../offline/replay';
import { requeueOfflineOrders } from '../offline/requeue';
import { refreshPendingCount } from '../offline/syncStatus';

export const RECOUNT_INTERVAL_MS = 4000;

/**
 * The shell's start-up re-queue and its online/offline wiring: coming online starts a replay; the queue
 * is recounted now, on every offline change, on storage changes of other windows and every 4000 ms.
 * Answers the online flag.
 */
export function useConnectivity(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    requeueOfflineOrders();
    const goOnline = () => {
      setOnline(true);
      void replay();
    };
    const goOffline = () => setOnline(false);
    window.addEventListener('online', goOnline);
    window.addEventListener('offline', goOffline);
    window.addEventListener(OFFLINE_ORDER_QUEUED, refreshPendingCount);
    window.addEventListener('storage', refreshPendingCount);
    refreshPendingCount();
    const timer = window.setInterval(refreshPendingCount, RECOUNT_INTERVAL_MS);
    return () => {
      window.removeEventListener('online', goOnline);
      window.removeEventListener('offline', goOffline);
      window.removeEventListener(OFFLINE_ORDER_QUEUED, refreshPendingCount);
      window.removeEventListener('storage', refreshPendingCount);
      window.clearInterval(timer);
    };
  }, []);
  return online;
}
