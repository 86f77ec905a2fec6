import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../../core/store';
import { stubHttp, type StubHandler } from '../../core/testing/stubHttp';
import { LoginScreen } from './LoginScreen';

let stub: ReturnType<typeof stubHttp> | undefined;
let where = '';
function Where() {
  where = useLocation().pathname;
  return <p>landed</p>;
}

beforeEach(() => {
  localStorage.clear();
  usePOSStore.setState({ user: null, currentOrder: [] });
  window.location.hash = '#/login';
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  stub?.restore();
  vi.restoreAllMocks();
});

function show(handler: StubHandler) {
  stub = stubHttp(handler);
  render(
    <MemoryRouter initialEntries={['/login']}>
      <Routes>
        <Route path="/login" element={<LoginScreen />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

async function signIn(email = 'Owner@Spice.IN', password = 'secret') {
  fireEvent.change(screen.getByLabelText('Email Address'), { target: { value: email } });
  fireEvent.change(screen.getByLabelText('Password'), { target: { value: password } });
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: /Sign In/ }));
  });
}

const settings = (data: unknown) => ({ status: 200, data });

describe('LoginScreen', () => {
  it.each([
    ['both token spellings', { access_token: 'acc', token: 'tok' }, 'ADMIN', 'acc', '/'],
    ['only "token"', { token: 'tok' }, 'STAFF', 'tok', '/'],
    ['an empty access_token', { access_token: '', token: 'tok' }, 'SUPER_ADMIN', 'tok', '/super-admin-dashboard'],
  ])('with %s stores the right token and lands on the role route', async (_, tokens, role, stored, landing) => {
    const user = { id: 'u1', name: 'Owner', role, restaurantId: 'r1' };
    show((r) => (r.path === '/auth/login' ? { status: 200, data: { user, ...tokens } } : settings({})));
    await signIn();
    expect(localStorage.getItem('token')).toBe(stored);
    expect(usePOSStore.getState().user).toEqual(user);
    expect(where).toBe(landing);
    expect(stub!.requests.find((r) => r.path === '/auth/login')!.body).toEqual({ email: 'Owner@Spice.IN', password: 'secret' });
  });

  const unreachable = `Cannot reach the service at ${window.location.origin}/api. Check the network or the service address.`;
  it.each([
    ['a 401', { status: 401, data: { message: 'Unauthorized' } }, 'Invalid email or password'],
    ['a 400', { status: 400, data: { message: 'bad' } }, 'Invalid email or password'],
    ['an answer without user', { status: 200, data: { access_token: 'x' } }, 'Invalid email or password'],
    ['no network', 'network-error' as const, unreachable],
    ['a gateway that cannot reach the service', { status: 502 }, unreachable],
  ])('shows the failure text on %s and stores nothing', async (_, reply, text) => {
    show((r) => (r.path === '/auth/login' ? reply : settings({})));
    await signIn();
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(localStorage.getItem('token')).toBeNull();
    expect(usePOSStore.getState().user).toBeNull();
    expect(screen.getByRole('button', { name: /Sign In/ })).toBeEnabled();
  });

  it('is busy while the request runs and sends once however often it is pressed', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    show(async (r) => {
      if (r.path !== '/auth/login') return settings({});
      await gate;
      return { status: 401 };
    });
    await signIn();
    const button = screen.getByRole('button', { name: 'Signing in' });
    expect(button).toBeDisabled();
    await act(async () => {
      fireEvent.submit(button.closest('form')!);
    });
    release();
    await screen.findByRole('alert');
    expect(stub!.requests.filter((r) => r.path === '/auth/login')).toHaveLength(1);
  });

  it.each([
    ['a support number', settings({ supportNumber: '+91 98765 43210' }), 'Call +91 98765 43210'],
    ['no support number', settings({}), 'Call +1-800-000-0000'],
    ['an empty support number', settings({ supportNumber: '' }), 'Call +1-800-000-0000'],
    ['a failed settings request', { status: 500 }, 'Call +1-800-000-0000'],
  ])('footer with %s', async (_, reply, text) => {
    show(() => reply);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByText(/Need help\?/)).toBeInTheDocument();
    expect(stub!.requests.filter((r) => r.path === '/system-settings')).toHaveLength(1);
  });

  it('leaves validation to the browser: both fields required, the e-mail field typed', () => {
    show(() => settings({}));
    const email = screen.getByLabelText('Email Address');
    const password = screen.getByLabelText('Password');
    expect(email).toHaveAttribute('type', 'email');
    expect(email).toBeRequired();
    expect(password).toHaveAttribute('type', 'password');
    expect(password).toBeRequired();
    expect(password).toHaveAttribute('placeholder', '••••••••');
    expect(screen.getByAltText('Zaykora Logo')).toHaveAttribute('src', '/logo.png');
    expect(screen.getByText('Log in to your POS terminal')).toBeInTheDocument();
  });
});
