import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateProgress } from '../../core/bridge';

// The host side of the panel: a progress subscription the test drives and an update command it settles.
const host = vi.hoisted(() => ({
  handlers: [] as ((progress: UpdateProgress) => void)[],
  unsubscribed: 0,
  settle: null as null | { resolve: (installed: boolean) => void; reject: (error: unknown) => void },
}));

vi.mock('../../core/bridge', () => ({
  isHost: true,
  listenUpdateProgress: async (handler: (progress: UpdateProgress) => void) => {
    host.handlers.push(handler);
    const index = host.handlers.length - 1;
    return () => {
      host.unsubscribed += 1;
      host.handlers[index] = () => {
        throw new Error('event after the subscription ended');
      };
    };
  },
  triggerHostUpdate: () =>
    new Promise<boolean>((resolve, reject) => {
      host.settle = { resolve, reject };
    }),
}));

const { UpdatePanel } = await import('./UpdatePanel');

const emit = (progress: UpdateProgress) => act(() => host.handlers.at(-1)!(progress));
const start = async (button: string) => {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: button })));
};

afterEach(cleanup);

beforeEach(() => {
  host.handlers = [];
  host.unsubscribed = 0;
  host.settle = null;
});

describe('UpdatePanel', () => {
  it('moves from checking to downloading with progress, then to success', async () => {
    render(<UpdatePanel />);
    await start('Check & Install Updates');
    expect(screen.getByText('Connecting to update server...')).toBeInTheDocument();
    expect(screen.getByText('Checking for new version')).toBeInTheDocument();

    emit({ downloaded: 2 * 1048576, total: null, percent: 0 });
    expect(screen.getByText('Downloading update...')).toBeInTheDocument();
    expect(screen.getByText('2.0 MB downloaded')).toBeInTheDocument();
    expect(screen.queryByText(/MB total/)).toBeNull();

    emit({ downloaded: 2 * 1048576, total: 4 * 1048576, percent: 50 });
    expect(screen.getByText('4.0 MB total')).toBeInTheDocument();
    expect(screen.getByText('50%')).toBeInTheDocument();
    expect(screen.getByTestId('update-bar')).toHaveStyle({ width: '50.0%' });

    await act(async () => host.settle!.resolve(true));
    expect(screen.getByText('Update installed! Restarting application...')).toBeInTheDocument();
    expect(host.unsubscribed).toBe(1);
  });

  it('reports up to date and returns to idle on "Check again"', async () => {
    render(<UpdatePanel />);
    await start('Check & Install Updates');
    await act(async () => host.settle!.resolve(false));
    expect(screen.getByText('Your terminal is up to date!')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Check again' }));
    expect(screen.getByRole('button', { name: 'Check & Install Updates' })).toBeInTheDocument();
  });

  it('shows a failure with its technical details, and a retry drops the first listener', async () => {
    render(<UpdatePanel />);
    await start('Check & Install Updates');
    emit({ downloaded: 1048576, total: 2 * 1048576, percent: 50 });
    await act(async () => host.settle!.reject('Update signature invalid\nDetail: key id mismatch'));

    expect(screen.getByText('Update Failed')).toBeInTheDocument();
    expect(screen.getByTestId('update-error-summary')).toHaveTextContent(/^Update signature invalid$/);
    expect(screen.queryByTestId('update-error-details')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Technical details' }));
    expect(screen.getByTestId('update-error-details').textContent).toBe(' key id mismatch');
    expect(screen.getByRole('link', { name: /@/ })).toHaveAttribute('href', expect.stringMatching(/^mailto:/));
    expect(host.unsubscribed).toBe(1);

    await start('Retry Update');
    expect(screen.getByText('Connecting to update server...')).toBeInTheDocument();
    expect(host.handlers).toHaveLength(2);

    await act(async () => host.settle!.reject(new Error('offline')));
    expect(screen.getByTestId('update-error-summary')).toHaveTextContent('offline');
    expect(screen.queryByRole('button', { name: 'Technical details' })).toBeNull();
    expect(host.unsubscribed).toBe(2);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.getByRole('button', { name: 'Check & Install Updates' })).toBeInTheDocument();
  });

  it('ends the subscription when the panel goes away mid-download', async () => {
    const { unmount } = render(<UpdatePanel />);
    await start('Check & Install Updates');
    unmount();
    expect(host.unsubscribed).toBe(1);
  });
});
