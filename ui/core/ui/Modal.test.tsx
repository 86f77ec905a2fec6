import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from './Modal';

afterEach(cleanup);

const escape = () => fireEvent.keyDown(window, { key: 'Escape' });
const backdropOf = (name: string) => screen.getByRole('dialog', { name }).parentElement as HTMLElement;
const clickBackdrop = (name: string) => {
  fireEvent.mouseDown(backdropOf(name));
  fireEvent.click(backdropOf(name));
};

describe('Modal', () => {
  it('closes on Escape, on a backdrop click and on its X, but not on a click inside', () => {
    const onClose = vi.fn();
    render(
      <Modal onClose={onClose} label="Edit">
        <p>Body</p>
      </Modal>,
    );
    fireEvent.mouseDown(screen.getByText('Body'));
    fireEvent.click(screen.getByText('Body'));
    expect(onClose).not.toHaveBeenCalled();
    escape();
    clickBackdrop('Edit');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('stays open when a press begins inside and ends on the backdrop (selecting text)', () => {
    const onClose = vi.fn();
    render(
      <Modal onClose={onClose} label="Edit">
        <input aria-label="Name" />
      </Modal>,
    );
    fireEvent.mouseDown(screen.getByLabelText('Name'));
    fireEvent.click(backdropOf('Edit'));
    expect(onClose).not.toHaveBeenCalled();
  });

  it('cannot be dismissed when told so: no X, Escape and the backdrop do nothing', () => {
    const onClose = vi.fn();
    render(
      <Modal onClose={onClose} label="Installing" dismissable={false}>
        <p>Wait</p>
      </Modal>,
    );
    escape();
    clickBackdrop('Installing');
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closes only the dialog on top with Escape; one that cannot be dismissed shields those under it', () => {
    const under = vi.fn();
    const over = vi.fn();
    const { rerender } = render(
      <>
        <Modal onClose={under} label="Under">x</Modal>
        <Modal onClose={over} label="Over">y</Modal>
      </>,
    );
    escape();
    expect([under.mock.calls.length, over.mock.calls.length]).toEqual([0, 1]);
    rerender(
      <>
        <Modal onClose={under} label="Under">x</Modal>
        <Modal onClose={over} label="Over" dismissable={false}>y</Modal>
      </>,
    );
    escape();
    expect([under.mock.calls.length, over.mock.calls.length]).toEqual([0, 1]);
    rerender(<Modal onClose={under} label="Under">x</Modal>);
    escape();
    expect(under).toHaveBeenCalledTimes(1);
  });

  it('draws nothing while closed', () => {
    render(
      <Modal open={false} onClose={() => {}} label="Hidden">
        x
      </Modal>,
    );
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
