import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, useLocation, useNavigate } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../core/store';
import { AppRoutes } from './routes';

// Stand-ins for the screens, so the route table and guard are tested on their own.
vi.mock('./screens', () => {
  const stand = (name: string) => () => <p data-testid="screen">{name}</p>;
  return {
    PosScreen: stand('PosScreen'),
    TableManagementScreen: stand('TableManagementScreen'),
    MenuManagementScreen: stand('MenuManagementScreen'),
    CouponsScreen: stand('CouponsScreen'),
    AdminDashboardScreen: stand('AdminDashboardScreen'),
    AnalyticsScreen: stand('AnalyticsScreen'),
    SettingsScreen: stand('SettingsScreen'),
    NetworkDashboardScreen: stand('NetworkDashboardScreen'),
    RestaurantExplorerScreen: stand('RestaurantExplorerScreen'),
    LoginScreen: stand('LoginScreen'),
    preloadPosScreen: () => {},
  };
});

let where = '';
let goBack: () => void = () => {};
function Probe() {
  const location = useLocation();
  const navigate = useNavigate();
  where = location.pathname;
  goBack = () => navigate(-1);
  return null;
}

function signIn(role: string | undefined, token = 'tok') {
  if (token) localStorage.setItem('token', token);
  usePOSStore.setState({ user: role === undefined ? null : { id: 'u1', name: 'Meera', role } });
}

function renderAt(entries: string[]) {
  return render(
    <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
      <Probe />
      <AppRoutes />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  localStorage.clear();
  usePOSStore.setState({ user: null, currentOrder: [] });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('route guard', () => {
  it.each([
    ['nobody', undefined, '', '/pos', '/login', 'LoginScreen'],
    ['a token without a user', undefined, 'tok', '/settings', '/login', 'LoginScreen'],
    ['a user without a token', 'ADMIN', '', '/', '/login', 'LoginScreen'],
    ['STAFF on "/"', 'STAFF', 'tok', '/', '/pos', 'PosScreen'],
    ['STAFF on a restaurant admin path', 'STAFF', 'tok', '/menu', '/pos', 'PosScreen'],
    ['ADMIN on "/"', 'ADMIN', 'tok', '/', '/', 'AdminDashboardScreen'],
    ['ADMIN on a super-admin path', 'ADMIN', 'tok', '/super-admin', '/', 'AdminDashboardScreen'],
    ['SUPER_ADMIN on a restaurant path', 'SUPER_ADMIN', 'tok', '/tables', '/super-admin-dashboard', 'NetworkDashboardScreen'],
    ['SUPER_ADMIN on settings', 'SUPER_ADMIN', 'tok', '/settings', '/settings', 'SettingsScreen'],
    ['STAFF on analytics', 'STAFF', 'tok', '/analytics', '/analytics', 'AnalyticsScreen'],
    ['ADMIN on coupons', 'ADMIN', 'tok', '/coupons', '/coupons', 'CouponsScreen'],
    ['ADMIN on an unknown path', 'ADMIN', 'tok', '/no/such/page', '/', 'AdminDashboardScreen'],
    ['STAFF on an unknown path', 'STAFF', 'tok', '/nope', '/pos', 'PosScreen'],
  ])('%s', async (_, role, token, path, landing, screenName) => {
    signIn(role, token);
    renderAt([path]);
    expect(await screen.findByTestId('screen')).toHaveTextContent(screenName);
    expect(where).toBe(landing);
  });

  it('replaces the guarded location instead of pushing it', async () => {
    signIn('STAFF');
    renderAt(['/tables', '/menu']);
    expect(await screen.findByTestId('screen')).toHaveTextContent('PosScreen');
    act(() => goBack());
    expect(await screen.findByTestId('screen')).toHaveTextContent('TableManagementScreen');
    expect(where).toBe('/tables');
  });

  it('does not loop for a role the service never sends', async () => {
    signIn('AUDITOR');
    renderAt(['/']);
    expect(await screen.findByText('This account has no access to this screen.')).toBeInTheDocument();
  });
});

describe('sidebar', () => {
  const labels = () =>
    within(screen.getAllByRole('navigation')[0])
      .getAllByRole('link')
      .map((link) => link.textContent);

  it.each([
    ['STAFF', ['POS Order', 'Table Mgmt', 'Analytics', 'Settings']],
    ['ADMIN', ['Dashboard', 'POS Order', 'Table Mgmt', 'Menu Mgmt', 'Coupons', 'Analytics', 'Settings']],
    ['SUPER_ADMIN', ['Dashboard', 'Restaurants', 'Settings']],
  ])('%s sees its entries in table order', async (role, expected) => {
    signIn(role);
    renderAt(['/settings']);
    await screen.findByTestId('screen');
    expect(labels()).toEqual(expected);
  });

  it('filters by the search text ignoring case, and marks only the current entry', async () => {
    signIn('STAFF');
    renderAt(['/pos']);
    await screen.findByTestId('screen');
    const current = screen.getByTestId('nav-current-dot').closest('a');
    expect(current).toHaveTextContent('POS Order');
    await userEvent.type(screen.getAllByPlaceholderText('Search features...')[0], 'tA');
    expect(labels()).toEqual(['Table Mgmt']);
  });

  it('"Logout Account" ends the session and opens the login', async () => {
    signIn('ADMIN');
    usePOSStore.setState({ localOrdersPath: '/srv/log' });
    renderAt(['/coupons']);
    await screen.findByTestId('screen');
    await userEvent.click(screen.getAllByText('Logout Account')[0]);
    expect(await screen.findByTestId('screen')).toHaveTextContent('LoginScreen');
    expect(localStorage.getItem('token')).toBeNull();
    expect(usePOSStore.getState()).toMatchObject({ user: null, localOrdersPath: '/srv/log' });
  });
});

describe('header', () => {
  it('shows the name, role, "Live Now" and the avatar letter, with defaults', async () => {
    signIn('STAFF');
    renderAt(['/pos']);
    await screen.findByTestId('screen');
    expect(screen.getByText('Welcome back')).toBeInTheDocument();
    expect(screen.getByText('Meera')).toBeInTheDocument();
    expect(screen.getByText('STAFF')).toBeInTheDocument();
    expect(screen.getByText('Live Now')).toBeInTheDocument();
    expect(screen.getByText('M')).toBeInTheDocument();
  });

  it('without name or role shows "Administrator", "Staff" and "A"', async () => {
    localStorage.setItem('token', 'tok');
    usePOSStore.setState({ user: { id: 'u1' } });
    renderAt(['/settings']);
    await screen.findByTestId('screen');
    expect(screen.getByText('Administrator')).toBeInTheDocument();
    expect(screen.getByText('Staff')).toBeInTheDocument();
    expect(screen.getByText('A')).toBeInTheDocument();
  });
});

describe('small-screen sidebar', () => {
  it('opens from the menu button and closes by X, backdrop or choosing an entry', async () => {
    signIn('ADMIN');
    renderAt(['/pos']);
    await screen.findByTestId('screen');
    const open = () => fireEvent.click(screen.getByLabelText('Open menu'));
    open();
    fireEvent.click(screen.getByLabelText('Close menu'));
    expect(screen.queryByTestId('sidebar-backdrop')).toBeNull();
    open();
    fireEvent.click(screen.getByTestId('sidebar-backdrop'));
    expect(screen.queryByTestId('sidebar-backdrop')).toBeNull();
    open();
    const drawerLinks = within(screen.getAllByRole('navigation')[1]).getAllByRole('link');
    fireEvent.click(drawerLinks.find((link) => link.textContent === 'Coupons')!);
    expect(await screen.findByTestId('screen')).toHaveTextContent('CouponsScreen');
    expect(screen.queryByTestId('sidebar-backdrop')).toBeNull();
  });
});
