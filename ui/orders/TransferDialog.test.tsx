import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Table } from '../core/types';
import { TransferDialog } from './TransferDialog';

afterEach(cleanup);

const tables: Table[] = [
  { id: 'a', number: '10', capacity: 2, status: 'EMPTY' },
  { id: 'b', number: '2', capacity: 4, status: 'OCCUPIED', currentOrderId: 'o' },
  { id: 'c', number: '3', capacity: 6, status: 'RESERVED' },
  { id: 'd', number: '1', capacity: 8, status: 'EMPTY' },
];

describe('transfer dialog', () => {
  it('on the POS lists every table not occupied, in table order, and cancels with its button', () => {
    const onPick = vi.fn();
    const onCancel = vi.fn();
    render(<TransferDialog screen="pos" tables={tables} onPick={onPick} onCancel={onCancel} />);
    const dialog = screen.getByTestId('transfer-dialog');
    expect(within(dialog).getByText('Select an empty table to transfer to')).toBeTruthy();
    const shown = within(dialog).getAllByRole('button', { name: /Empty/ }).map((button) => button.getAttribute('data-testid'));
    expect(shown).toEqual(['transfer-table-1', 'transfer-table-3', 'transfer-table-10']);
    fireEvent.click(screen.getByTestId('transfer-table-3'));
    expect(onPick).toHaveBeenCalledWith(tables[2]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(within(dialog).queryByRole('button', { name: 'Close' })).toBeNull();
  });

  it('on the floor lists the empty tables other than the order\'s own, with their seats, and closes with the X', () => {
    const onPick = vi.fn();
    const onCancel = vi.fn();
    render(<TransferDialog screen="floor" tables={tables} fromTableId="d" onPick={onPick} onCancel={onCancel} />);
    expect(screen.getByText('Select an empty table to move to')).toBeTruthy();
    const candidates = screen.getAllByTestId('transfer-candidate');
    expect(candidates.map((button) => button.textContent)).toEqual(['102']);
    fireEvent.click(candidates[0]);
    expect(onPick).toHaveBeenCalledWith(tables[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
  });

  it.each<['pos' | 'floor', string]>([
    ['pos', 'No empty tables available.'],
    ['floor', 'No empty tables available'],
  ])('on the %s screen says when no table is free', (where, text) => {
    render(<TransferDialog screen={where} tables={[tables[1]]} onPick={() => {}} onCancel={() => {}} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it.each<'pos' | 'floor'>(['pos', 'floor'])('on the %s screen waits while a transfer runs: tables disabled, Escape ignored', (where) => {
    const onCancel = vi.fn();
    render(<TransferDialog screen={where} tables={tables} busy onPick={() => {}} onCancel={onCancel} />);
    const free = within(screen.getByTestId('transfer-dialog')).getAllByRole('button').filter((button) => button.textContent !== 'Cancel');
    expect(free.length).toBeGreaterThan(0);
    expect(free.every((button) => (button as HTMLButtonElement).disabled)).toBe(true);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();
  });
});
