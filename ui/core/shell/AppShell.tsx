import { lazy, Suspense, useState } from 'react';
import { NavLink, Outlet, useNavigate } from 'react-router-dom';
import { LogOut, Menu, RefreshCw, Wifi, WifiOff, X } from 'lucide-react';
import { countPending } from '../offline/queue';
import { replay } from '../offline/replay';
import { useSyncStatus } from '../offline/syncStatus';
import { usePOSStore } from '../store';
import { SearchBox } from '../ui/SearchBox';
import { Spinner } from '../ui/Spinner';
import { AttentionBadge } from './AttentionPanel';
import { visibleEntries } from './navigation';
import { useConnectivity } from './useConnectivity';
import { useUpdateCheck } from './useUpdateCheck';

// Loaded only when an update is offered: most sessions never show it.
const UpdateDialog = lazy(() => import('./UpdateDialog').then((m) => ({ default: m.UpdateDialog })));

/** Asked before signing out while changes wait to sync (they stay, and go at this restaurant's next sign-in). */
export const SIGN_OUT_WITH_QUEUE = (count: number) =>
  `${count} ${count === 1 ? 'change has' : 'changes have'} not reached the service yet. They stay on this terminal and are sent at the next sign-in of this restaurant. Sign out anyway?`;

function Sidebar({ onNavigate }: { onNavigate: () => void }) {
  const user = usePOSStore((state) => state.user);
  const logout = usePOSStore((state) => state.logout);
  const navigate = useNavigate();
  const [search, setSearch] = useState('');
  const entries = visibleEntries(user?.role as string | undefined, search);

  return (
    <div className="flex h-full flex-col">
      <div className="flex items-center gap-3 px-6 pb-4 pt-6">
        <img src="/logo.png" alt="Zaykora Logo" className="h-11 w-11 rounded-xl" />
        <div>
          <h1 className="text-xl font-black leading-tight text-accent">Zaykora</h1>
          <p className="text-xs font-medium text-secondary">Smart POS System</p>
        </div>
      </div>
      <div className="px-4 pb-2">
        <SearchBox tall value={search} onChange={setSearch} placeholder="Search features..." />
      </div>
      <nav className="flex-1 overflow-y-auto px-4 py-2">
        <p className="px-3 pb-2 pt-2 text-[11px] font-bold uppercase tracking-wider text-secondary">Main Menu</p>
        <ul className="space-y-1">
          {entries.map((entry) => {
            const Icon = entry.icon;
            return (
              <li key={entry.path}>
                <NavLink
                  to={entry.path}
                  end={entry.path === '/'}
                  onClick={onNavigate}
                  className={({ isActive }) =>
                    `flex items-center gap-3 rounded-xl px-3 py-2.5 text-sm font-semibold transition ${
                      isActive ? 'bg-primary-light text-primary' : 'text-secondary hover:bg-page hover:text-accent'
                    }`
                  }
                >
                  {({ isActive }) => (
                    <>
                      <Icon className="h-5 w-5" />
                      <span className="flex-1">{entry.label}</span>
                      {isActive && <span data-testid="nav-current-dot" className="h-2 w-2 rounded-full bg-primary" />}
                    </>
                  )}
                </NavLink>
              </li>
            );
          })}
        </ul>
      </nav>
      <div className="border-t border-line p-4">
        <button
          type="button"
          onClick={() => {
            const waiting = countPending();
            if (waiting > 0 && !window.confirm(SIGN_OUT_WITH_QUEUE(waiting))) return;
            logout();
            navigate('/login');
          }}
          className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-sm font-bold text-primary hover:bg-primary-light"
        >
          <LogOut className="h-5 w-5" />
          Logout Account
        </button>
      </div>
    </div>
  );
}

function SyncButton({ online }: { online: boolean }) {
  const pending = useSyncStatus((state) => state.pending);
  const running = useSyncStatus((state) => state.running);
  if (pending <= 0) return null;
  return (
    <button
      type="button"
      onClick={() => void replay()}
      disabled={!online || running}
      className="flex items-center gap-2 rounded-xl border border-amber-200 bg-amber-50 px-3 py-2 text-xs font-bold text-amber-700 hover:bg-amber-100 disabled:cursor-not-allowed disabled:opacity-60"
    >
      <RefreshCw className={`h-4 w-4 ${running ? 'animate-spin' : ''}`} />
      <span>
        {pending}
        {pending === 1 ? ' Order to Sync' : ' Orders to Sync'}
      </span>
    </button>
  );
}

function Header({ online, onMenu }: { online: boolean; onMenu: () => void }) {
  const user = usePOSStore((state) => state.user);
  const name = user?.name || '';
  return (
    <header className="sticky top-0 z-30 flex h-20 items-center gap-4 border-b border-line bg-surface px-4 lg:px-8">
      <button type="button" aria-label="Open menu" onClick={onMenu} className="rounded-xl p-2 text-accent hover:bg-page lg:hidden">
        <Menu className="h-6 w-6" />
      </button>
      <div className="min-w-0">
        <p className="text-xs font-medium text-secondary">Welcome back</p>
        <p className="truncate text-lg font-bold text-accent">{name || 'Administrator'}</p>
      </div>
      <div className="ml-auto flex items-center gap-3">
        {online ? (
          <span className="hidden items-center gap-1.5 rounded-full border border-green-200 bg-green-50 px-3 py-1.5 text-xs font-bold text-success sm:flex">
            <Wifi className="h-4 w-4" />
            Online Mode
          </span>
        ) : (
          <span className="flex animate-pulse items-center gap-1.5 rounded-full border border-amber-200 bg-amber-50 px-3 py-1.5 text-xs font-bold text-amber-700">
            <WifiOff className="h-4 w-4" />
            Offline Mode
          </span>
        )}
        <SyncButton online={online} />
        <AttentionBadge />
        <div className="hidden text-right sm:block">
          <p className="text-sm font-bold text-accent">{(user?.role as string) || 'Staff'}</p>
          {online && <p className="text-[11px] font-semibold text-success">Live Now</p>}
        </div>
        <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-primary text-lg font-bold text-white">
          {name ? name.charAt(0) : 'A'}
        </div>
      </div>
    </header>
  );
}

/** The frame of every signed-in screen: sidebar, header, content column and the update dialog. */
export function AppShell() {
  const online = useConnectivity();
  const update = useUpdateCheck();
  const [mobileOpen, setMobileOpen] = useState(false);

  return (
    <div className="flex h-full bg-page">
      <aside className="hidden w-72 shrink-0 border-r border-line bg-surface lg:block">
        <Sidebar onNavigate={() => undefined} />
      </aside>
      {mobileOpen && (
        <div className="fixed inset-0 z-40 lg:hidden">
          <div data-testid="sidebar-backdrop" className="absolute inset-0 bg-black/50" onClick={() => setMobileOpen(false)} />
          <aside className="absolute inset-y-0 left-0 w-72 bg-surface shadow-2xl">
            <button
              type="button"
              aria-label="Close menu"
              onClick={() => setMobileOpen(false)}
              className="absolute right-3 top-3 rounded-xl p-1.5 text-secondary hover:bg-page"
            >
              <X className="h-5 w-5" />
            </button>
            <Sidebar onNavigate={() => setMobileOpen(false)} />
          </aside>
        </div>
      )}
      <div className="flex min-w-0 flex-1 flex-col overflow-y-auto">
        <Header online={online} onMenu={() => setMobileOpen(true)} />
        <main className="mx-auto w-full max-w-[80rem] flex-1 p-4 lg:p-8">
          <Suspense
            fallback={
              <div className="flex justify-center p-16 text-primary">
                <Spinner className="h-8 w-8" />
              </div>
            }
          >
            <Outlet />
          </Suspense>
        </main>
      </div>
      {update.dialogOpen && (
        <Suspense fallback={null}>
          <UpdateDialog update={update} />
        </Suspense>
      )}
    </div>
  );
}
