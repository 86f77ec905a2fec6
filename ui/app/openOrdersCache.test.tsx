// The POS and floor screens keep the restaurant's open orders for offline use: every open order, read page
// by page, however many orders the day already has.
import { renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useFloorData } from '../admin/tables/useFloorData';
import { usePosData } from '../pos/usePosData';
import { readCache } from '../core/offline';
import { stubHttp } from '../core/testing/stubHttp';

let stub: ReturnType<typeof stubHttp> | undefined;
beforeEach(() => {
  localStorage.clear();
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  stub?.restore();
  vi.restoreAllMocks();
});

const open = (id: string) => ({ id, status: 'PENDING', tableId: `t-${id}`, items: [] });

// A busy day: the first answer is full of today's orders; the oldest open order is only on the next page.
function serveBusyDay() {
  return stubHttp((request) => {
    if (!request.path.startsWith('/orders')) return { status: 200, data: request.path.startsWith('/tables') ? [] : request.path.includes('/restaurants/') ? { id: 'r1' } : [] };
    if (request.path.includes('cursor=c1')) return { status: 200, data: { orders: [open('from-yesterday')], nextCursor: null } };
    const firstPage = [open('today'), { id: 'paid', status: 'COMPLETED', items: [] }];
    return request.path.includes('limit=') ? { status: 200, data: { orders: firstPage, nextCursor: 'c1' } } : { status: 200, data: firstPage };
  });
}

it.each([
  ['the POS screen', () => renderHook(() => usePosData('r1', 'All'))],
  ['the floor screen', () => renderHook(() => useFloorData('r1', 'u1'))],
])('%s caches every open order, from every page', async (_screen, render) => {
  stub = serveBusyDay();
  render();
  await waitFor(() => expect(readCache<{ id: string }[]>('active_orders', 'r1')?.map((o) => o.id).sort()).toEqual(['from-yesterday', 'today']));
  const orderReads = stub.requests.filter((r) => r.path.startsWith('/orders'));
  expect(orderReads.every((r) => r.path.includes('status=PENDING'))).toBe(true);
});
