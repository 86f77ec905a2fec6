import { useEffect, useState } from 'react';
import { HashRouter } from 'react-router-dom';
import { isHost } from '../core/bridge';
import { journalActive, restoreFromJournalOnce } from '../core/offline/journal';
import { restoreServiceAddress } from '../core/serviceAddress';
import { NoticeHost } from '../core/ui';
import { AppRoutes } from './routes';

/**
 * The whole interface: hash routes over the restored session store, shown once the offline journal and the
 * terminal's service address are read (no request may go to the build's address first).
 */
export function App() {
  const [ready, setReady] = useState(() => !journalActive() && !isHost);
  useEffect(() => {
    if (ready) return;
    let live = true;
    void Promise.all([restoreFromJournalOnce(), restoreServiceAddress()]).finally(() => {
      if (live) setReady(true);
    });
    return () => {
      live = false;
    };
  }, [ready]);
  if (!ready) return null;
  return (
    <HashRouter>
      <AppRoutes />
      <NoticeHost />
    </HashRouter>
  );
}
