import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { readQueue, writeCache } from '../../core/offline';
import { usePOSStore } from '../../core/store';
import { CouponsScreen } from './CouponsScreen';

// Offline throughout: the screen works on its cache and queue, so no service is involved.
describe('CouponsScreen offline', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
    writeCache('coupons', 'r1', [
      { id: 'c1', code: 'FESTIVE30', discountPercentage: 30, createdAt: '2024-05-01T00:00:00Z' },
      { id: 'c2', code: 'SAVE10', discountPercentage: 10, createdAt: '2024-05-02T00:00:00Z' },
    ]);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  const codes = () => screen.queryAllByTestId('coupon-code').map((node) => node.textContent);
  const submit = () => fireEvent.submit(screen.getByRole('button', { name: 'Create' }).closest('form')!);

  it('shows the cached cards and searches codes in any case', async () => {
    render(<CouponsScreen />);
    expect(await screen.findAllByTestId('coupon-card')).toHaveLength(2);
    fireEvent.change(screen.getByPlaceholderText('Search coupon codes...'), { target: { value: 'tiv' } });
    expect(codes()).toEqual(['FESTIVE30']);
    expect(screen.getByTestId('coupon-count')).toHaveTextContent('Showing 1 coupon');
    fireEvent.change(screen.getByPlaceholderText('Search coupon codes...'), { target: { value: 'zzz' } });
    expect(screen.getByText('No coupons matched your search criteria.')).toBeInTheDocument();
  });

  it('keeps refused inputs and the message across reopening, then creates first in the list', async () => {
    render(<CouponsScreen />);
    await screen.findAllByTestId('coupon-card');
    fireEvent.click(screen.getByRole('button', { name: 'Create New Coupon' }));
    fireEvent.change(screen.getByPlaceholderText('e.g. SAVE20, FESTIVE30'), { target: { value: '  welcome5 ' } });
    fireEvent.change(screen.getByPlaceholderText('e.g. 20'), { target: { value: '101' } });
    submit();
    expect(screen.getByRole('alert')).toHaveTextContent('Discount must be a number between 1 and 100.');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Create New Coupon' }));
    expect(screen.getByPlaceholderText('e.g. SAVE20, FESTIVE30')).toHaveValue('  WELCOME5 ');
    expect(screen.getByRole('alert')).toHaveTextContent('Discount must be a number between 1 and 100.');

    fireEvent.change(screen.getByPlaceholderText('e.g. 20'), { target: { value: '100' } });
    await act(async () => submit());
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(codes()).toEqual(['WELCOME5', 'FESTIVE30', 'SAVE10']);
    expect(readQueue().map((e) => (e.type === 'CREATE_COUPON' ? [e.type, e.payload.code, e.payload.discountPercentage] : [e.type]))).toEqual([
      ['CREATE_COUPON', 'WELCOME5', 100],
    ]);
    // The inputs were emptied for the next coupon.
    fireEvent.click(screen.getByRole('button', { name: 'Create New Coupon' }));
    expect(screen.getByPlaceholderText('e.g. SAVE20, FESTIVE30')).toHaveValue('');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('deletes after the question; a coupon created offline then leaves nothing queued', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    render(<CouponsScreen />);
    await screen.findAllByTestId('coupon-card');
    fireEvent.click(screen.getByRole('button', { name: 'Create New Coupon' }));
    fireEvent.change(screen.getByPlaceholderText('e.g. SAVE20, FESTIVE30'), { target: { value: 'tmp' } });
    fireEvent.change(screen.getByPlaceholderText('e.g. 20'), { target: { value: '5' } });
    await act(async () => submit());
    const card = screen.getAllByTestId('coupon-card')[0];
    await act(async () => fireEvent.click(within(card).getByTitle('Delete Coupon')));
    expect(window.confirm).toHaveBeenCalledWith('Are you sure you want to delete this coupon?');
    expect(codes()).toEqual(['FESTIVE30', 'SAVE10']);
    expect(readQueue()).toEqual([]);
  });
});
