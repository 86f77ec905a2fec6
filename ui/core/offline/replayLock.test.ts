import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubHttp } from '../testing/stubHttp';
import { storedEntry } from '../testing/storedEntry';
import { writeQueue } from './queue';
import { mergeKey, replay, sendKey } from './replay';
import { LEASE_MS, REPLAY_LEASE_KEY, releaseLease, takeLease } from './replayLock';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

// Two windows of one terminal share its storage: one replays at a time (here through the storage lease,
// as where the web view has no Web Locks).
describe('one replayer per terminal', () => {
  it('a lease held by another window keeps this one out until it lapses or is given up', () => {
    expect(takeLease('w1', 1000)).toBe(true);
    expect(takeLease('w2', 1000 + LEASE_MS - 1)).toBe(false);
    expect(takeLease('w1', 1000 + LEASE_MS - 1)).toBe(true);
    expect(takeLease('w2', 1000 + 2 * LEASE_MS)).toBe(true);
    releaseLease('w1');
    expect(takeLease('w1', 1000 + 2 * LEASE_MS)).toBe(false);
    releaseLease('w2');
    expect(takeLease('w1', 1000 + 2 * LEASE_MS)).toBe(true);
  });

  // First of the cases that replay: a pass due from an earlier case would stand for this one's.
  it('a lease left by a window that is gone (a reload, a crash) holds this one back only until it lapses: then a pass runs by itself', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    localStorage.setItem(REPLAY_LEASE_KEY, JSON.stringify({ holder: 'page-before-reload', until: Date.now() + LEASE_MS }));
    writeQueue([storedEntry('e1', 'DELETE_TABLE', { id: 't1' })]);
    const stub = stubHttp(() => ({ status: 200 }));
    await replay();
    expect(stub.requests).toEqual([]);
    await vi.advanceTimersByTimeAsync(LEASE_MS + 1000);
    expect(stub.requests.map((r) => r.path)).toEqual(['/tables/t1']);
    stub.restore();
    vi.useRealTimers();
  });

  it('while another window replays, a pass here sends nothing', async () => {
    localStorage.setItem(REPLAY_LEASE_KEY, JSON.stringify({ holder: 'other-window', until: Date.now() + LEASE_MS }));
    writeQueue([storedEntry('e1', 'DELETE_TABLE', { id: 't1' })]);
    const stub = stubHttp(() => ({ status: 200 }));
    await replay();
    expect(stub.requests).toEqual([]);
    localStorage.removeItem(REPLAY_LEASE_KEY);
    await replay();
    expect(stub.requests).toHaveLength(1);
    stub.restore();
  });

  it('an entry merged onto one version gets one key, in any window and however often', () => {
    const entry = storedEntry('e1', 'CREATE_ORDER', { id: 'o1' }, { key: 'k1', changeId: 'k1' });
    expect(sendKey(entry)).toBe('k1');
    expect(mergeKey(entry, 5)).toBe(mergeKey({ ...entry, changeId: mergeKey(entry, 4) }, 5));
    expect(mergeKey(entry, 5)).not.toBe(mergeKey(entry, 6));
    expect(mergeKey(entry, 5)).toMatch(/^[A-Za-z0-9-]{1,64}$/);
  });
});
