// The floor shows the tables this terminal knows at once and the service's list when it comes.
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { writeCache } from '../../core/offline';
import { stubHttp } from '../../core/testing/stubHttp';
import { useFloorData } from './useFloorData';

let stub: ReturnType<typeof stubHttp> | undefined;
beforeEach(() => {
  localStorage.clear();
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
});
afterEach(() => {
  stub?.restore();
  vi.restoreAllMocks();
});

it.each([
  ['a known list shows at once, without the spinner', [{ id: 't1', number: '1', status: 'EMPTY' }], ['1:EMPTY'], false],
  ['nothing known: the spinner until the service answers', null, [], true],
])('%s', async (_, known, shownFirst, spinnerFirst) => {
  if (known) writeCache('tables', 'r1', known);
  let answer: () => void = () => {};
  const answered = new Promise<void>((resolve) => (answer = resolve));
  stub = stubHttp(async (request) => {
    if (!request.path.startsWith('/tables')) return { status: 200, data: request.path.startsWith('/restaurants') ? { id: 'r1' } : [] };
    await answered;
    return { status: 200, data: [{ id: 't1', number: '1', status: 'OCCUPIED', currentOrderId: 'o9' }] };
  });
  const { result } = renderHook(() => useFloorData('r1', 'u1'));
  const shown = () => result.current.tables.map((t) => `${t.number}:${t.status}`);
  expect(shown()).toEqual(shownFirst);
  expect(result.current.loading).toBe(spinnerFirst);
  await act(async () => answer());
  await waitFor(() => expect(shown()).toEqual(['1:OCCUPIED']));
  expect(result.current.loading).toBe(false);
});
