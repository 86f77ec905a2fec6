import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { stubHttp, type StubReply } from '../../core/testing/stubHttp';
import { useSystemSettingsForm } from './useSystemSettingsForm';

// The stored settings may arrive after the super-administrator has started editing.
let stub: ReturnType<typeof stubHttp> | undefined;
afterEach(() => {
  cleanup();
  stub?.restore();
});

function settingsArriveLater() {
  let answer!: (reply: StubReply) => void;
  const later = new Promise<StubReply>((resolve) => (answer = resolve));
  stub = stubHttp(() => later);
  return answer;
}

const STORED = { supportNumber: '+91 98000 00000', updaterConfig: { version: '1.0.0', notes: 'old notes' } };

describe('useSystemSettingsForm', () => {
  it('is not loaded until the stored settings arrive, then shows them', async () => {
    const answer = settingsArriveLater();
    const { result } = renderHook(() => useSystemSettingsForm());
    expect(result.current.loaded).toBe(false);
    await act(async () => answer({ status: 200, data: STORED }));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.release.otaVersion).toBe('1.0.0');
    expect(result.current.supportNumber).toBe('+91 98000 00000');
  });

  it('never lets a late answer overwrite what was already edited', async () => {
    const answer = settingsArriveLater();
    const { result } = renderHook(() => useSystemSettingsForm());
    act(() => {
      result.current.setRelease((form) => ({ ...form, otaVersion: '1.2.0' }));
      result.current.setSupportNumber('+91 90000 11111');
    });
    await act(async () => answer({ status: 200, data: STORED }));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.release.otaVersion).toBe('1.2.0');
    expect(result.current.supportNumber).toBe('+91 90000 11111');
  });

  it('lets the fields be edited when the settings cannot be loaded', async () => {
    const answer = settingsArriveLater();
    const { result } = renderHook(() => useSystemSettingsForm());
    await act(async () => answer({ status: 500, data: {} }));
    await waitFor(() => expect(result.current.loaded).toBe(true));
  });
});
