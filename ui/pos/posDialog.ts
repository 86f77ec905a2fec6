// Which dialog the POS screen shows: one at a time, except the ticket preview, which can lie over the
// table picker (after a payment the bill shows, and closing it leaves the picker to choose the next table).
// A payment asked for from the bill preview settles the previewed order and, cancelled, gives the preview back.

export type PosDialog =
  | { kind: 'none' }
  | { kind: 'picker' }
  | { kind: 'occupied' }
  | { kind: 'transfer' }
  | { kind: 'payment'; forPreview: boolean; overPicker?: boolean }
  | { kind: 'preview'; overPicker: boolean };

export type PosDialogKind = Exclude<PosDialog['kind'], 'none'>;

export const NO_DIALOG: PosDialog = { kind: 'none' };

/** True when `kind` is on screen (the picker also under a preview). */
export function isShowing(dialog: PosDialog, kind: PosDialogKind): boolean {
  if (dialog.kind === kind) return true;
  return kind === 'picker' && dialog.kind === 'preview' && dialog.overPicker;
}

/** Shows `kind` instead of what shows now; a preview and the picker stack, the preview on top. */
export function openDialog(dialog: PosDialog, kind: PosDialogKind): PosDialog {
  if (kind === 'preview') return { kind, overPicker: isShowing(dialog, 'picker') };
  if (kind === 'picker' && dialog.kind === 'preview') return { kind: 'preview', overPicker: true };
  if (kind === 'payment') return dialog.kind === 'preview' ? { kind, forPreview: true, overPicker: dialog.overPicker } : { kind, forPreview: false };
  return { kind };
}

/** Hides `kind` when it shows; a preview over the picker gives way to the picker. */
export function closeDialog(dialog: PosDialog, kind: PosDialogKind): PosDialog {
  if (!isShowing(dialog, kind)) return dialog;
  if (dialog.kind === 'preview' && dialog.overPicker) return kind === 'preview' ? { kind: 'picker' } : { kind: 'preview', overPicker: false };
  if (dialog.kind === 'payment' && dialog.forPreview) return { kind: 'preview', overPicker: dialog.overPicker ?? false };
  return NO_DIALOG;
}
