import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubHttp, type SeenRequest, type StubReply } from '../../core/testing/stubHttp';
import { RestaurantExplorerScreen } from './RestaurantExplorerScreen';

// The explorer's failure and refusal paths, with the service scripted.

const VENUES = [
  { id: 'r1', name: 'Lonely Kitchen', address: '', users: [] },
  { id: 'r2', name: 'Spice Hub', address: 'Pune', users: [{ id: 'u2', email: 'asha@spice.in', role: 'ADMIN' }] },
];
const GLOBAL = {
  overview: { totalRevenue: 1500, totalOrders: 3 },
  restaurantBreakdown: [{ id: 'r2', name: 'Spice Hub', totalRevenue: 1500, orderCount: 3 }],
};
const EXPLORER = {
  calendarData: [{ day: 1, date: '2026-12-01', revenue: 0, orders: 0 }],
  yearlyData: [{ name: 'Dec', total: 1500 }],
  stats: { totalRevenue: 1500 },
};

let stub: ReturnType<typeof stubHttp> | undefined;
let alerts: string[];
let answers: Record<string, StubReply>;
let uploadAnswer: ((body: FormData) => StubReply) | null;

beforeEach(() => {
  uploadAnswer = null;
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((message) => void alerts.push(String(message)));
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  answers = {
    'GET /restaurants': { status: 200, data: VENUES },
    'GET /restaurants/analytics/global': { status: 200, data: GLOBAL },
    'GET /system-settings': { status: 200, data: {} },
    'GET /restaurants/r1/explorer': { status: 200, data: EXPLORER },
    'GET /restaurants/r2/explorer': { status: 200, data: EXPLORER },
  };
});
afterEach(() => {
  cleanup();
  stub?.restore();
  vi.restoreAllMocks();
});

async function show() {
  stub = stubHttp((request: SeenRequest) =>
    uploadAnswer && request.path === '/updater/upload'
      ? uploadAnswer(request.body as FormData)
      : answers[`${request.method} ${request.path}`] ?? { status: 500, data: {} },
  );
  render(<RestaurantExplorerScreen />);
  await screen.findByText('Spice Hub');
}

async function press(element: HTMLElement) {
  await act(async () => {
    fireEvent.click(element);
  });
}

const sent = () => stub!.requests.map((request) => `${request.method} ${request.path}`);

describe('RestaurantExplorerScreen', () => {
  it('shows the network figures and each venue with its month', async () => {
    await show();
    expect(screen.getByTestId('card-gmv')).toHaveTextContent('₹1,500.00');
    expect(screen.getByTestId('card-average')).toHaveTextContent('₹750.00');
    expect(screen.getAllByTestId('venue-card-yield').map((cell) => cell.textContent)).toEqual(['₹0.00', '₹1,500.00']);
    expect(screen.getByText('Global HQ')).toBeInTheDocument();
  });

  it('shows only measured figures on a venue: its active users and each month against the one before', async () => {
    answers['GET /restaurants/r2/explorer'] = {
      status: 200,
      data: {
        ...EXPLORER,
        yearlyData: [{ name: 'Oct', total: 0 }, { name: 'Nov', total: 1200 }, { name: 'Dec', total: 1500 }, { name: 'Jan', total: 0 }],
        stats: { totalRevenue: 2700, activeUsers: 2 },
      },
    };
    await show();
    await press(screen.getAllByText('Spice Hub')[0]);
    await screen.findByTestId('venue-detail');
    expect(screen.getByTestId('active-users')).toHaveTextContent('2');
    expect(screen.getAllByTestId('ledger-change').map((cell) => cell.textContent)).toEqual(['', '', '+25.0%', '']);
    expect(screen.queryByText('99.4%')).toBeNull();
    expect(screen.queryByText('Success Rate')).toBeNull();
  });

  it('opens a venue without users with an empty e-mail and refuses a password change', async () => {
    await show();
    await press(screen.getByText('Lonely Kitchen'));
    await screen.findByTestId('venue-detail');
    expect(screen.getByLabelText('Admin Email Address')).toHaveValue('');
    fireEvent.change(screen.getByPlaceholderText('New Password'), { target: { value: 'secret-1' } });
    await press(screen.getByRole('button', { name: 'Update' }));
    expect(alerts).toEqual(['No admin user found for this restaurant.']);
    expect(sent().some((line) => line.includes('/password'))).toBe(false);
  });

  it('never carries a typed administrator password over to the next venue', async () => {
    answers['GET /restaurants'] = {
      status: 200,
      data: [...VENUES, { id: 'r3', name: 'Tandoor Nights', address: '', users: [{ id: 'u3', email: 'ravi@tn.in' }] }],
    };
    answers['GET /restaurants/r3/explorer'] = { status: 200, data: EXPLORER };
    await show();
    await press(screen.getByText('Spice Hub'));
    await screen.findByTestId('venue-detail');
    fireEvent.change(screen.getByPlaceholderText('New Password'), { target: { value: 'meant-for-spice' } });
    await press(screen.getByText('Back to Restaurants'));
    await press(screen.getByText('Tandoor Nights'));
    await screen.findByTestId('venue-detail');
    expect(screen.getByPlaceholderText('New Password')).toHaveValue('');
    await press(screen.getByRole('button', { name: 'Update' }));
    expect(sent().some((line) => line.includes('/password'))).toBe(false);
  });

  it.each([
    ['closed', async () => press(screen.getByRole('button', { name: 'Close' }))],
    ['refused', async () => press(screen.getByRole('button', { name: 'Deploy Venue' }))],
  ])('forgets the new venue\'s admin password once the dialog is %s', async (_how, leave) => {
    answers['POST /restaurants'] = { status: 500, data: {} };
    await show();
    await press(screen.getByText('Onboard New Venue'));
    fireEvent.change(screen.getByLabelText('Restaurant Name'), { target: { value: 'Dosa Den' } });
    fireEvent.change(screen.getByLabelText('Admin Email'), { target: { value: 'den@dosa.in' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'first-try' } });
    await leave();
    if (!screen.queryByLabelText('Password')) await press(screen.getByText('Onboard New Venue'));
    expect(screen.getByLabelText('Password')).toHaveValue('');
  });

  it('sends one new venue however fast "Deploy Venue" is pressed twice', async () => {
    answers['POST /restaurants'] = { status: 201, data: { id: 'r9' } };
    await show();
    await press(screen.getByText('Onboard New Venue'));
    fireEvent.change(screen.getByLabelText('Restaurant Name'), { target: { value: 'Dosa Den' } });
    fireEvent.change(screen.getByLabelText('Admin Email'), { target: { value: 'den@dosa.in' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'first-try' } });
    const form = screen.getByRole('button', { name: 'Deploy Venue' }).closest('form')!;
    await act(async () => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    await waitFor(() => expect(alerts).toContain('Restaurant and Admin account created successfully!'));
    expect(sent().filter((line) => line === 'POST /restaurants')).toHaveLength(1);
  });

  it('stays on the list when the venue cannot be loaded', async () => {
    answers['GET /restaurants/r2/explorer'] = { status: 500, data: {} };
    await show();
    await press(screen.getByText('Spice Hub'));
    expect(alerts).toEqual(['Failed to fetch venue intelligence']);
    expect(screen.queryByTestId('venue-detail')).toBeNull();
  });

  it('purges the current month without a month name, asking first', async () => {
    answers['DELETE /restaurants/r2/monthly-data'] = { status: 200, data: { deleted: 3 } };
    await show();
    await press(screen.getByText('Spice Hub'));
    await screen.findByTestId('venue-detail');

    vi.mocked(window.confirm).mockReturnValueOnce(false);
    await press(screen.getByRole('button', { name: 'Purge Monthly Orders' }));
    expect(sent()).not.toContain('DELETE /restaurants/r2/monthly-data');

    await press(screen.getByRole('button', { name: 'Purge Monthly Orders' }));
    expect(window.confirm).toHaveBeenLastCalledWith(
      'Are you absolutely sure? This will delete all order and transaction data for this restaurant for the current month.',
    );
    await waitFor(() => expect(alerts).toEqual(['Monthly data purged successfully.']));
    const afterPurge = sent().slice(sent().indexOf('DELETE /restaurants/r2/monthly-data'));
    expect(afterPurge).toEqual(['DELETE /restaurants/r2/monthly-data', 'GET /restaurants/r2/explorer']);
  });

  it.each([
    ['the current month', 'Purge Monthly Orders', 'Failed to purge monthly data.'],
    ['a ledger month', 'Purge order data for Dec', 'Failed to purge order data for Dec.'],
  ])('reports a failed purge of %s', async (_case, button, message) => {
    await show();
    await press(screen.getByText('Spice Hub'));
    await screen.findByTestId('venue-detail');
    await press(screen.getByRole('button', { name: button }));
    await waitFor(() => expect(alerts).toEqual([message]));
  });

  it('validates and reports the venue details', async () => {
    await show();
    await press(screen.getByText('Spice Hub'));
    await screen.findByTestId('venue-detail');
    fireEvent.change(screen.getByLabelText('Admin Email Address'), { target: { value: '  ' } });
    await press(screen.getByRole('button', { name: 'Save Venue Details' }));
    expect(alerts).toEqual(['Admin email cannot be empty.']);
    fireEvent.change(screen.getByLabelText('Admin Email Address'), { target: { value: 'taken@spice.in' } });
    await press(screen.getByRole('button', { name: 'Save Venue Details' }));
    await waitFor(() => expect(alerts.at(-1)).toBe('Failed to update restaurant details.'));
    const patch = stub!.requests.find((request) => request.method === 'PATCH');
    expect(patch?.body).toEqual({ name: 'Spice Hub', email: 'taken@spice.in' });
  });

  it('reports failed deletion and creation', async () => {
    await show();
    const card = screen.getAllByTestId('venue-card')[1];
    await press(card.querySelector('button[aria-label="Delete venue"]') as HTMLElement);
    await waitFor(() => expect(alerts).toEqual(['Failed to delete restaurant']));
    expect(screen.queryByTestId('venue-detail')).toBeNull();

    await press(screen.getByRole('button', { name: 'Onboard New Venue' }));
    fireEvent.change(screen.getByLabelText('Restaurant Name'), { target: { value: 'New Place' } });
    fireEvent.change(screen.getByLabelText('Admin Email'), { target: { value: 'a@b.in' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'secret-1' } });
    await press(screen.getByRole('button', { name: 'Deploy Venue' }));
    await waitFor(() => expect(alerts.at(-1)).toBe('Failed to create restaurant'));
    const create = stub!.requests.find((request) => request.method === 'POST');
    expect(create?.body).toEqual({
      name: 'New Place',
      address: '',
      adminEmail: 'a@b.in',
      adminPassword: 'secret-1',
      adminName: 'Owner',
    });
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('keeps the release fields disabled until the stored settings are in', async () => {
    let arrive!: (reply: StubReply) => void;
    const stored = new Promise<StubReply>((resolve) => (arrive = resolve));
    answers['GET /system-settings'] = stored as unknown as StubReply;
    await show();
    await press(screen.getByRole('button', { name: 'OTA Updates' }));
    const version = screen.getByPlaceholderText('e.g. 0.2.9003');
    expect(version).toBeDisabled();
    await act(async () => arrive({ status: 200, data: { updaterConfig: { version: '2.1.0' } } }));
    await waitFor(() => expect(version).toBeEnabled());
    expect(version).toHaveValue('2.1.0');
  });

  it('uploads: a refused file type, an answer without address, and a failure with the service error', async () => {
    await show();
    await press(screen.getByRole('button', { name: 'OTA Updates' }));
    const picker = screen.getByLabelText('OTA ZIP package file') as HTMLInputElement;
    const choose = async (name: string) => {
      await act(async () => {
        fireEvent.change(picker, { target: { files: [new File(['zip'], name)] } });
      });
    };
    await choose('update.tar.gz');
    expect(alerts).toEqual(['Please upload a valid .zip file.']);

    answers['POST /updater/upload'] = { status: 201, data: { filename: 'UPDATE.ZIP' } };
    await choose('UPDATE.ZIP');
    await waitFor(() => expect(alerts.at(-1)).toBe('File upload completed, but no URL was returned.'));

    answers['POST /updater/upload'] = { status: 400, data: { message: 'The uploaded file is empty', error: 'Bad Request' } };
    await choose('update.zip');
    await waitFor(() => expect(alerts.at(-1)).toBe('Failed to upload zip: Bad Request'));
    expect(picker.value).toBe('');
    expect(sent().filter((line) => line === 'POST /updater/upload')).toHaveLength(2);

    // A name already published: replaced only after the super-administrator agrees.
    uploadAnswer = (body) =>
      body.get('replace') === 'true'
        ? { status: 201, data: { url: 'http://x/releases/update.zip', filename: 'update.zip' } }
        : { status: 409, data: { message: 'A release named update.zip exists', error: 'Conflict' } };
    const uploads = () => stub!.requests.filter((request) => request.path === '/updater/upload');
    vi.mocked(window.confirm).mockReturnValueOnce(false);
    await choose('update.zip');
    await waitFor(() => expect(window.confirm).toHaveBeenLastCalledWith('A file named update.zip is already published. Replace it?'));
    expect(uploads()).toHaveLength(3);
    await choose('update.zip');
    await waitFor(() => expect(uploads()).toHaveLength(5));
    expect((uploads()[4].body as FormData).get('replace')).toBe('true');
    await waitFor(() => expect(alerts.at(-1)).toContain('http://x/releases/update.zip'));
  });

  it('sends one upload per kind however fast a file is chosen twice, while the other kind still goes', async () => {
    const pending: ((reply: StubReply) => void)[] = [];
    uploadAnswer = () => new Promise<StubReply>((resolve) => pending.push(resolve)) as unknown as StubReply;
    await show();
    await press(screen.getByRole('button', { name: 'OTA Updates' }));
    const choose = (picker: HTMLElement, name: string) =>
      fireEvent.change(picker, { target: { files: [new File(['x'], name)] } });
    await act(async () => {
      choose(screen.getByLabelText('OTA ZIP package file'), 'update.zip');
      choose(screen.getByLabelText('OTA ZIP package file'), 'update.zip');
    });
    await press(screen.getByRole('tab', { name: /Website Downloader/ }));
    await act(async () => {
      choose(screen.getByLabelText('Windows installer file'), 'setup.exe');
      choose(screen.getByLabelText('Windows installer file'), 'setup.exe');
    });
    const uploads = () => stub!.requests.filter((request) => request.path === '/updater/upload');
    await waitFor(() => expect(uploads()).toHaveLength(2));
    expect(uploads().map((request) => (request.body as FormData).get('file') instanceof File)).toEqual([true, true]);
    await act(async () => pending.forEach((resolve) => resolve({ status: 201, data: { url: 'http://x/releases/f' } })));
    await waitFor(() => expect(alerts).toHaveLength(2));
    expect(uploads()).toHaveLength(2);
  });
});
