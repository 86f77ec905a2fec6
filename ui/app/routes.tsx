import { Suspense, useEffect } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { AppShell } from '../core/shell/AppShell';
import { RouteGuard } from '../core/shell/RouteGuard';
import * as Screens from './screens';

const ADMIN = ['ADMIN'];
const RESTAURANT = ['ADMIN', 'STAFF'];
const SUPER_ADMIN = ['SUPER_ADMIN'];

/** The login; most who sign in go on to the POS screen, whose code loads meanwhile. */
function Login() {
  useEffect(() => Screens.preloadPosScreen(), []);
  return (
    <Suspense fallback={null}>
      <Screens.LoginScreen />
    </Suspense>
  );
}

/** The route table inside the hash: the login, the guarded shell with its screens, and "/" for anything else. */
export function AppRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<Login />} />
      <Route
        path="/"
        element={
          <RouteGuard>
            <AppShell />
          </RouteGuard>
        }
      >
        <Route index element={<RouteGuard roles={ADMIN}><Screens.AdminDashboardScreen /></RouteGuard>} />
        <Route path="settings" element={<RouteGuard><Screens.SettingsScreen /></RouteGuard>} />
        <Route path="pos" element={<RouteGuard roles={RESTAURANT}><Screens.PosScreen /></RouteGuard>} />
        <Route path="tables" element={<RouteGuard roles={RESTAURANT}><Screens.TableManagementScreen /></RouteGuard>} />
        <Route path="menu" element={<RouteGuard roles={ADMIN}><Screens.MenuManagementScreen /></RouteGuard>} />
        <Route path="coupons" element={<RouteGuard roles={ADMIN}><Screens.CouponsScreen /></RouteGuard>} />
        <Route path="analytics" element={<RouteGuard roles={RESTAURANT}><Screens.AnalyticsScreen /></RouteGuard>} />
        <Route path="super-admin-dashboard" element={<RouteGuard roles={SUPER_ADMIN}><Screens.NetworkDashboardScreen /></RouteGuard>} />
        <Route path="super-admin" element={<RouteGuard roles={SUPER_ADMIN}><Screens.RestaurantExplorerScreen /></RouteGuard>} />
      </Route>
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
