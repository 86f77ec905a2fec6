import { describe, expect, it } from 'vitest';
import type { SystemSettings } from '../../core/types';
import { runOtaDiagnosis, type DiagnosisDeps } from './otaDiagnosis';

const STORED: SystemSettings = { updaterConfig: { version: '0.3.0', url: 'https://x.test/p.zip', signature: 'RWabc' } };

function deps(overrides: Partial<DiagnosisDeps> = {}): DiagnosisDeps & { heads: string[] } {
  const heads: string[] = [];
  return {
    heads,
    getSettings: async () => ({ data: STORED }),
    checkEndpoint: async () => ({ status: 200, data: { version: '0.3.0', platforms: { 'windows-x86_64': {} } } }),
    head: async (url) => {
      heads.push(url);
      return 200;
    },
    clock: () => '10:00:00',
    ...overrides,
  };
}

const stamp = (lines: string[]) => lines.map((line) => `[10:00:00] ${line}`);

describe('OTA diagnosis', () => {
  it('reports the stored release, the offered update and a reachable package', async () => {
    const d = deps();
    const result = await runOtaDiagnosis('https://x.test/p.zip', d);
    expect(result.status).toBe('success');
    expect(result.data).toEqual({ version: '0.3.0', platforms: { 'windows-x86_64': {} } });
    expect(result.logs).toEqual(
      stamp([
        'Starting OTA Endpoint Diagnostics...',
        'Fetching system settings from /api/system-settings...',
        '✅ Config stored in DB: Version v0.3.0',
        'URL: https://x.test/p.zip',
        'Signature length: 5 chars',
        "Testing updater check endpoint for target 'windows-x86_64' from version '0.0.0'...",
        '✅ Endpoint returned 200 (Update Available)!',
        'Response version: 0.3.0',
        'Target platform matched: YES',
        'Testing reachability of ZIP file at https://x.test/p.zip...',
        '✅ Update ZIP file is public and reachable (HTTP 200)',
      ]),
    );
    expect(d.heads).toEqual(['https://x.test/p.zip']);
  });

  it('without stored release, no update and no package address: warnings and no HEAD request', async () => {
    const d = deps({
      getSettings: async () => ({ data: {} }),
      checkEndpoint: async () => ({ status: 204, data: '' }),
    });
    const result = await runOtaDiagnosis('', d);
    expect(result.status).toBe('success');
    expect(result.logs.slice(2)).toEqual(
      stamp([
        '❌ WARNING: No updaterConfig found in system_settings database table!',
        "Testing updater check endpoint for target 'windows-x86_64' from version '0.0.0'...",
        '⚠️ Endpoint returned 204 (No Update). Check if version in DB is higher than 0.0.0.',
      ]),
    );
    expect(d.heads).toEqual([]);
  });

  it('answers NO when the offered update has no "windows-x86_64" entry', async () => {
    const answer = { status: 200, data: { version: '0.3.0', platforms: { 'linux-x86_64': {} } } };
    const result = await runOtaDiagnosis('', deps({ checkEndpoint: async () => answer }));
    expect(result.logs.at(-1)).toBe('[10:00:00] Target platform matched: NO');
  });

  it.each([
    ['404', async () => 404, '❌ Update ZIP file check returned HTTP 404'],
    [
      'a failed request',
      async () => {
        throw new TypeError('Failed to fetch');
      },
      '⚠️ ZIP reachability check error: Failed to fetch',
    ],
  ])('reports a package check answering %s, still a success', async (_case, head, line) => {
    const result = await runOtaDiagnosis('https://x.test/p.zip', deps({ head }));
    expect(result.status).toBe('success');
    expect(result.logs.at(-1)).toBe(`[10:00:00] ${line}`);
  });

  it.each([
    ['the service message', { response: { status: 400, data: { message: 'bad version', error: 'Bad Request' } } }, 'bad version'],
    ['the error message', new Error('Network Error'), 'Network Error'],
    ['the text form', 'boom', 'boom'],
  ])('ends as an error with %s when the check fails, without a HEAD request', async (_case, failure, detail) => {
    const d = deps({ checkEndpoint: () => Promise.reject(failure) });
    const result = await runOtaDiagnosis('https://x.test/p.zip', d);
    expect(result.status).toBe('error');
    expect(result.logs.at(-1)).toBe(`[10:00:00] ❌ Diagnostics Failed: ${detail}`);
    expect(d.heads).toEqual([]);
  });
});
