// The one place that names the screens: each is loaded on first visit, so the terminal
// starts without parsing every screen (and the charts) up front.
import { lazy } from 'react';

const loadPosScreen = () => import('../pos/PosScreen');
export const PosScreen = lazy(() => loadPosScreen().then((m) => ({ default: m.PosScreen })));
/** Fetches the POS screen's code ahead, e.g. while someone signs in. */
export const preloadPosScreen = (): void => void loadPosScreen().catch(() => {});
export const TableManagementScreen = lazy(() =>
  import('../admin/tables/TableManagementScreen').then((m) => ({ default: m.TableManagementScreen })),
);
export const MenuManagementScreen = lazy(() =>
  import('../admin/menu/MenuManagementScreen').then((m) => ({ default: m.MenuManagementScreen })),
);
export const CouponsScreen = lazy(() => import('../admin/coupons/CouponsScreen').then((m) => ({ default: m.CouponsScreen })));
export const AdminDashboardScreen = lazy(() =>
  import('../admin/dashboard/AdminDashboardScreen').then((m) => ({ default: m.AdminDashboardScreen })),
);
export const AnalyticsScreen = lazy(() =>
  import('../admin/dashboard/AnalyticsScreen').then((m) => ({ default: m.AnalyticsScreen })),
);
export const SettingsScreen = lazy(() => import('../admin/settings/SettingsScreen').then((m) => ({ default: m.SettingsScreen })));
export const NetworkDashboardScreen = lazy(() =>
  import('../admin/superadmin/NetworkDashboardScreen').then((m) => ({ default: m.NetworkDashboardScreen })),
);
export const RestaurantExplorerScreen = lazy(() =>
  import('../admin/superadmin/RestaurantExplorerScreen').then((m) => ({ default: m.RestaurantExplorerScreen })),
);
export const LoginScreen = lazy(() => import('../admin/login/LoginScreen').then((m) => ({ default: m.LoginScreen })));
