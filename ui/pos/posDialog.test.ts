import { describe, expect, it } from 'vitest';
import { closeDialog, isShowing, NO_DIALOG, openDialog, type PosDialog, type PosDialogKind } from './posDialog';

type Step = ['open' | 'close', PosDialogKind];

const run = (steps: Step[], start: PosDialog = NO_DIALOG) =>
  steps.reduce((dialog, [action, kind]) => (action === 'open' ? openDialog(dialog, kind) : closeDialog(dialog, kind)), start);

const showing = (dialog: PosDialog) =>
  (['picker', 'occupied', 'transfer', 'payment', 'preview'] as const).filter((kind) => isShowing(dialog, kind));

describe('POS dialogs', () => {
  it.each<[string, Step[], string[]]>([
    ['a table picked: the occupied dialog replaces the picker', [['open', 'picker'], ['close', 'picker'], ['open', 'occupied']], ['occupied']],
    ['a preview from the occupied dialog', [['open', 'occupied'], ['open', 'preview'], ['close', 'occupied']], ['preview']],
    ['transfer from the occupied dialog', [['open', 'occupied'], ['open', 'transfer'], ['close', 'occupied']], ['transfer']],
    ['paid: picker, then the bill over it', [['open', 'payment'], ['close', 'payment'], ['open', 'picker'], ['open', 'preview']], ['picker', 'preview']],
    ['the bill over the picker closed: the picker stays', [['open', 'picker'], ['open', 'preview'], ['close', 'preview']], ['picker']],
    ['the picker asked for under a preview', [['open', 'preview'], ['open', 'picker']], ['picker', 'preview']],
    ['the picker closed under a preview', [['open', 'picker'], ['open', 'preview'], ['close', 'picker']], ['preview']],
    ['closing what does not show changes nothing', [['open', 'transfer'], ['close', 'occupied'], ['close', 'preview']], ['transfer']],
    ['a plain preview closed', [['open', 'preview'], ['close', 'preview']], []],
    ['payment asked from the bill preview, cancelled: the preview again', [['open', 'preview'], ['open', 'payment'], ['close', 'payment']], ['preview']],
    ['payment asked from a preview over the picker, cancelled', [['open', 'picker'], ['open', 'preview'], ['open', 'payment'], ['close', 'payment']], ['picker', 'preview']],
  ])('%s', (_name, steps, expected) => {
    expect(showing(run(steps))).toEqual(expected);
  });

  it('a payment opened over the bill preview settles the previewed order; one opened elsewhere the table', () => {
    expect(run([['open', 'preview'], ['open', 'payment']])).toMatchObject({ kind: 'payment', forPreview: true });
    expect(run([['open', 'occupied'], ['open', 'payment']])).toMatchObject({ kind: 'payment', forPreview: false });
  });
});
