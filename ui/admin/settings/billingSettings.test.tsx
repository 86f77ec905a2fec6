import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { restaurantApi, userApi } from '../../core/api';
import { usePOSStore } from '../../core/store';
import { apiReply as reply } from '../../core/testing/apiReply';
import { SettingsScreen } from './SettingsScreen';

describe('restaurant billing settings', () => {
  let patch: Mock<typeof restaurantApi.updateSettings>;
  let alert: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    usePOSStore.setState({ user: { id: 'u1', name: 'Asha', role: 'ADMIN', restaurantId: 'r1' } });
    vi.spyOn(restaurantApi, 'getById').mockImplementation(() =>
      reply({ id: 'r1', name: 'Spice Hub', gstPercentage: 5, upiId: null, roundingMode: 'NONE' }),
    );
    vi.spyOn(userApi, 'findAll').mockImplementation(() => reply([]));
    patch = vi.fn<typeof restaurantApi.updateSettings>(() => reply({}));
    vi.spyOn(restaurantApi, 'updateSettings').mockImplementation(patch);
    alert = vi.fn();
    vi.stubGlobal('alert', alert);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  const save = () => act(async () => fireEvent.click(screen.getByRole('button', { name: /Commit Changes/ })));

  it('refuses a malformed UPI ID without saving, then saves a good one with the rounding choice', async () => {
    render(<SettingsScreen />);
    const upi = await screen.findByLabelText('UPI ID');
    expect(screen.getByLabelText('Bill Rounding')).toHaveValue('NONE');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['None', 'To the paisa', 'To the rupee']);
    expect(screen.getByTestId('rounding-explanation')).toHaveTextContent('may not add up to the tax in the net (17.23 + 17.23 against 34.47)');
    fireEvent.change(screen.getByLabelText('Bill Rounding'), { target: { value: 'PAISA' } });
    expect(screen.getByTestId('rounding-explanation')).toHaveTextContent('add up to the tax and the net');

    fireEvent.change(upi, { target: { value: 'spicehub' } });
    await save();
    expect(screen.getByRole('alert')).toHaveTextContent('UPI ID must look like name@bank');
    expect(patch).not.toHaveBeenCalled();

    fireEvent.change(upi, { target: { value: 'spicehub@okaxis' } });
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.change(screen.getByLabelText('Bill Rounding'), { target: { value: 'RUPEE' } });
    await save();
    expect(patch).toHaveBeenCalledTimes(1);
    expect(patch.mock.calls[0][0]).toBe('r1');
    expect(patch.mock.calls[0][1]).toMatchObject({ name: 'Spice Hub', gstPercentage: '5', upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' });
    expect(alert).toHaveBeenCalledWith('Restaurant settings updated successfully!');
  });

  it("shows the service's refusal", async () => {
    patch.mockImplementation(() => Promise.reject({ response: { status: 400, data: { message: 'Rounding mode must be NONE, PAISA or RUPEE' } } }));
    render(<SettingsScreen />);
    await screen.findByLabelText('UPI ID');
    await save();
    expect(patch.mock.calls[0][1]).toMatchObject({ upiId: null, roundingMode: 'NONE' });
    expect(alert).toHaveBeenCalledWith('Rounding mode must be NONE, PAISA or RUPEE');
  });
});
