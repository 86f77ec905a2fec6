import { useEffect, useState } from 'react';
import { getAppVersion, isHost } from './bridge';

// First branded page; the application shell and routes replace it.
export function App() {
  const [version, setVersion] = useState('');
  useEffect(() => {
    getAppVersion().then(setVersion);
  }, []);
  return (
    <main className="flex h-full flex-col items-center justify-center gap-2 bg-slate-50">
      <h1 className="text-4xl font-bold text-primary">Zaykora</h1>
      <p className="text-slate-600">Smart POS System</p>
      <p className="text-xs text-slate-400" data-testid="app-version">
        {isHost ? 'Terminal' : 'Browser'} {version}
      </p>
    </main>
  );
}
