// The sidebar's navigation table and the role rules for landing routes.
import type { ComponentType } from 'react';
import {
  BarChart3,
  LayoutDashboard,
  LayoutGrid,
  Menu,
  Settings,
  Shield,
  Table,
  Ticket,
  UtensilsCrossed,
} from 'lucide-react';

export interface NavEntry {
  label: string;
  path: string;
  roles: string[];
  icon: ComponentType<{ className?: string }>;
}

export const NAV_ENTRIES: NavEntry[] = [
  { label: 'Dashboard', path: '/', roles: ['ADMIN'], icon: LayoutDashboard },
  { label: 'POS Order', path: '/pos', roles: ['ADMIN', 'STAFF'], icon: UtensilsCrossed },
  { label: 'Table Mgmt', path: '/tables', roles: ['ADMIN', 'STAFF'], icon: Table },
  { label: 'Menu Mgmt', path: '/menu', roles: ['ADMIN'], icon: Menu },
  { label: 'Coupons', path: '/coupons', roles: ['ADMIN'], icon: Ticket },
  { label: 'Analytics', path: '/analytics', roles: ['ADMIN', 'STAFF'], icon: BarChart3 },
  { label: 'Dashboard', path: '/super-admin-dashboard', roles: ['SUPER_ADMIN'], icon: LayoutGrid },
  { label: 'Restaurants', path: '/super-admin', roles: ['SUPER_ADMIN'], icon: Shield },
  { label: 'Settings', path: '/settings', roles: ['ADMIN', 'STAFF', 'SUPER_ADMIN'], icon: Settings },
];

/** The entries a role sees ("STAFF" when it has none) whose label contains the search text, ignoring case. */
export function visibleEntries(role: string | null | undefined, search: string): NavEntry[] {
  const who = role || 'STAFF';
  const needle = search.toLowerCase();
  return NAV_ENTRIES.filter((entry) => entry.roles.includes(who) && entry.label.toLowerCase().includes(needle));
}

/** Where the guard sends a user whose role may not open a route. */
export function fallbackPathFor(role: string | null | undefined): string {
  if (role === 'SUPER_ADMIN') return '/super-admin-dashboard';
  if (role === 'STAFF') return '/pos';
  return '/';
}

/** Where a fresh sign-in goes ("/" sends staff on to "/pos" through the guard). */
export function landingPathFor(role: string | null | undefined): string {
  return role === 'SUPER_ADMIN' ? '/super-admin-dashboard' : '/';
}
