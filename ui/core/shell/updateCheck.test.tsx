import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Invoke = (command: string) => Promise<unknown>;
let progressHandler: ((e: { payload: unknown }) => void) | null = null;
let unlistened = 0;

async function loadWithHost(invoke: Invoke) {
  window.__HOST__ = {
    core: { invoke: vi.fn(invoke) },
    event: {
      listen: async (_: string, handler: (e: { payload: unknown }) => void) => {
        progressHandler = handler;
        return () => {
          unlistened++;
        };
      },
    },
  };
  vi.resetModules();
  const { useUpdateCheck } = await import('./useUpdateCheck');
  const { UpdateDialog } = await import('./UpdateDialog');
  let state: ReturnType<typeof useUpdateCheck> | undefined;
  function Harness() {
    state = useUpdateCheck();
    return <UpdateDialog update={state} />;
  }
  const view = render(<Harness />);
  await act(async () => {});
  return { view, state: () => state! };
}

const messages = (lines: string[]) =>
  lines.map((line) => {
    expect(line).toMatch(/^\[[^\]]+\] /);
    return line.replace(/^\[[^\]]+\] /, '');
  });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  progressHandler = null;
  unlistened = 0;
});
afterEach(() => {
  cleanup();
  delete window.__HOST__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const host = (answers: Record<string, () => Promise<unknown>>): Invoke => (command) =>
  (answers[command] ?? (() => Promise.reject(new Error(`unexpected ${command}`))))();

describe('update check in the host', () => {
  it('asks 3000 ms after start and opens the dialog for a new version', async () => {
    const { state } = await loadWithHost(
      host({
        get_app_version: async () => '0.2.9',
        check_update_available: async () => ({ version: '0.3.0', notes: null }),
      }),
    );
    expect(state().appVersion).toBe('0.2.9');
    expect(messages(state().diagnostics)).toEqual(['Checking for available OTA updates...']);
    await act(async () => {
      vi.advanceTimersByTime(2999);
    });
    expect(state().dialogOpen).toBe(false);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(messages(state().diagnostics)).toEqual(['Checking for available OTA updates...', 'New update detected: v0.3.0']);
    expect(screen.getByText('Update Available!')).toBeInTheDocument();
    expect(screen.getByText('Current: v0.2.9')).toBeInTheDocument();
    expect(screen.getByText('New: v0.3.0')).toBeInTheDocument();
    expect(
      screen.getByText(
        'A new software update (v0.3.0) is ready for your Zaykora Terminal. Click below to install and restart automatically.',
      ),
    ).toBeInTheDocument();
  });

  it('reports an up-to-date system and logs progress events', async () => {
    const { state, view } = await loadWithHost(
      host({ get_app_version: async () => '0.2.9', check_update_available: async () => null }),
    );
    await act(async () => {
      vi.advanceTimersByTime(3000);
    });
    await act(async () => {
      progressHandler!({ payload: { downloaded: 1572864, total: 0, percent: 49.6 } });
      progressHandler!({ payload: { downloaded: 3145728, total: 10485760, percent: 30 } });
    });
    expect(messages(state().diagnostics)).toEqual([
      'Checking for available OTA updates...',
      'No new updates found. System is up to date.',
      'Downloading update: 1.5 MB / ? MB (50%)',
      'Downloading update: 3.0 MB / 10.0 MB (30%)',
    ]);
    expect(state().dialogOpen).toBe(false);
    view.unmount();
    expect(unlistened).toBe(1);
  });

  it.each([
    ['the host answers true', async () => true, 'Update installed successfully. Application restarting...', true, null],
    ['the host answers false', async () => false, 'FAILED: No update was found on server or installation failed.', false,
      'No update was found on server or installation failed.'],
    ['the call fails', async () => Promise.reject('Signature check failed'), 'FATAL ERROR: Signature check failed', false,
      'Signature check failed'],
    ['the call fails with a record', async () => Promise.reject({ message: 'Disk full' }), 'FATAL ERROR: Disk full', false,
      'Disk full'],
  ])('install when %s', async (_, answer, lastLine, installing, error) => {
    const { state } = await loadWithHost(
      host({
        get_app_version: async () => '0.2.9',
        check_update_available: async () => '0.3.1',
        check_for_updates: answer,
      }),
    );
    await act(async () => {
      vi.advanceTimersByTime(3000);
    });
    await act(async () => {
      fireEvent.click(screen.getByText('Install Update Now'));
    });
    const lines = messages(state().diagnostics);
    expect(lines.slice(-2)).toEqual(['Starting download and installation of update package...', lastLine]);
    expect(state().installing).toBe(installing);
    expect(state().installError).toBe(error);
    if (installing) {
      expect(screen.getByText(/Downloading and installing update package\.\.\. Please keep the application open\./)).toBeInTheDocument();
    } else {
      expect(screen.getByText('❌ Update failed')).toBeInTheDocument();
      expect(screen.getByText(error!)).toBeInTheDocument();
    }
    // While it installs the dialog stays: no X, and Escape does nothing; afterwards Escape closes it.
    expect(screen.queryByLabelText('Close') === null).toBe(installing);
    act(() => {
      fireEvent.keyDown(window, { key: 'Escape' });
    });
    expect(state().dialogOpen).toBe(installing);
  });

  it('installs once however often it is asked while installing, and not again once installed', async () => {
    let finish: (installed: boolean) => void = () => {};
    const installs = vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve)));
    const { state } = await loadWithHost(
      host({ get_app_version: async () => '0.2.9', check_update_available: async () => '0.3.1', check_for_updates: installs }),
    );
    await act(async () => {
      vi.advanceTimersByTime(3000);
    });
    await act(async () => {
      void state().install();
      void state().install();
    });
    expect(state().installing).toBe(true);
    await act(async () => finish(true));
    await act(async () => {
      await state().install();
    });
    expect(installs).toHaveBeenCalledTimes(1);
    expect(state().installing).toBe(true);
  });

  it('shows and copies the diagnostic log', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { state } = await loadWithHost(
      host({ get_app_version: async () => '0.2.9', check_update_available: async () => '0.3.1' }),
    );
    await act(async () => {
      vi.advanceTimersByTime(3000);
    });
    fireEvent.click(screen.getByText(/View Diagnostic Logs/));
    expect(screen.getByText(/Hide Diagnostic Logs/).textContent).toBe('📋 Hide Diagnostic Logs ▲');
    await act(async () => {
      fireEvent.click(screen.getByText('📄 Copy logs to clipboard'));
    });
    expect(writeText).toHaveBeenCalledWith(state().diagnostics.join('\n'));
    expect(alert).toHaveBeenCalledWith('Update logs copied to clipboard!');
    fireEvent.click(screen.getByLabelText('Close'));
    expect(screen.queryByText('Update Available!')).toBeNull();
  });
});

describe('outside the host', () => {
  it('shows version 0.2.7 and runs no check', async () => {
    vi.resetModules();
    const { useUpdateCheck } = await import('./useUpdateCheck');
    let state: ReturnType<typeof useUpdateCheck> | undefined;
    function Harness() {
      state = useUpdateCheck();
      return null;
    }
    render(<Harness />);
    await act(async () => {
      vi.advanceTimersByTime(5000);
    });
    expect(state!.appVersion).toBe('0.2.7');
    expect(state!.diagnostics).toEqual([]);
  });
});
