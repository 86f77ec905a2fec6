import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePOSStore } from '../../core/store';
import { stubHttp, type SeenRequest } from '../../core/testing/stubHttp';
import { MenuManagementScreen } from './MenuManagementScreen';

// Editing an item sends what the person saw and changed, never a picture or availability it made up.
let stub: ReturnType<typeof stubHttp> | undefined;
const CATEGORIES = [{ id: 'c1', name: 'Mains', restaurantId: 'r1' }];

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
});
afterEach(() => {
  cleanup();
  stub?.restore();
  vi.restoreAllMocks();
});

function serve(items: unknown[]) {
  stub = stubHttp((request: SeenRequest) => {
    if (request.method === 'GET' && request.url === '/categories') return { status: 200, data: CATEGORIES };
    if (request.method === 'GET' && request.url === '/menu-items') return { status: 200, data: items };
    if (request.method === 'PATCH') return { status: 200, data: {} };
    return { status: 404, data: {} };
  });
}

describe('MenuManagementScreen editing', () => {
  it.each([
    ['without a picture or availability', { id: 'm1', name: 'Dosa', price: 80, categoryId: 'c1' }, { image: '' }],
    ['hidden, with a picture', { id: 'm1', name: 'Dosa', price: 80, categoryId: 'c1', image: '🥞', isAvailable: false }, { image: '🥞', isAvailable: false }],
  ])('keeps an item %s as it was', async (_case, item, kept) => {
    serve([item]);
    render(<MenuManagementScreen />);
    const edit = await screen.findByLabelText('Edit Dosa', undefined, { timeout: 10_000 });
    await act(async () => {
      fireEvent.click(edit);
    });
    fireEvent.change(screen.getByLabelText('Price'), { target: { value: '95' } });
    await act(async () => {
      fireEvent.submit(screen.getByRole('button', { name: 'Update Item' }).closest('form')!);
    });
    const patch = stub!.requests.find((request) => request.method === 'PATCH');
    expect(patch?.url).toBe('/menu-items/m1');
    expect(patch?.body).toEqual({ name: 'Dosa', price: 95, categoryId: 'c1', ...kept });
  });
});
