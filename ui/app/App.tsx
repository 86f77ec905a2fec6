import { useEffect, useState } from 'react';
import { HashRouter } from 'react-router-dom';
import { journalActive, restoreFromJournalOnce } from '../core/offline/journal';
import { AppRoutes } from './routes';

/** The whole interface: hash routes over the restored session store, shown once the offline journal is read. */
export function App() {
  const [ready, setReady] = useState(() => !journalActive());
  useEffect(() => {
    if (ready) return;
    let live = true;
    void restoreFromJournalOnce().finally(() => {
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
    </HashRouter>
  );
}
