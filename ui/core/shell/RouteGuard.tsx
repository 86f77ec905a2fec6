import type { ReactNode } from 'react';
import { Navigate, useLocation } from 'react-router-dom';
import { usePOSStore } from '../store';
import { readToken } from '../storageKeys';
import { fallbackPathFor } from './navigation';

/**
 * Shows its screen only to a signed-in user (token and user present) whose role is in `roles` (when
 * given); otherwise replaces the location with the login or the role's own start screen.
 */
export function RouteGuard({ roles, children }: { roles?: string[]; children: ReactNode }) {
  const user = usePOSStore((state) => state.user);
  const location = useLocation();
  // Keyed by the location: a Navigate left mounted from an interrupted navigation would not fire again.
  if (!readToken() || !user) return <Navigate key={location.key} to="/login" replace />;
  if (roles && !roles.includes(user.role as string)) {
    const target = fallbackPathFor(user.role as string);
    // A role the service never sends would be sent back here for ever; say so instead of looping.
    if (target === location.pathname) {
      return <p className="p-8 text-secondary">This account has no access to this screen.</p>;
    }
    return <Navigate key={location.key} to={target} replace />;
  }
  return <>{children}</>;
}
