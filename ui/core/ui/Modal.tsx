import { useEffect, useId, useRef, type MouseEvent, type ReactNode } from 'react';
import { X } from 'lucide-react';

/**
 * card: a centred white panel (the default); sheet: the whole screen over a pale veil;
 * bare: no panel of its own, the children draw it (ticket previews), centred and scrolling when taller.
 */
export type ModalLayout = 'card' | 'sheet' | 'bare';

/** dialog: above the page; raised: above other dialogs (previews opened from one); top: above everything. */
export type ModalLayer = 'dialog' | 'raised' | 'top';

export interface ModalProps {
  /** Absent means open: a dialog drawn only while needed need not say it. */
  open?: boolean;
  onClose: () => void;
  title?: ReactNode;
  /** The dialog's accessible name; without it the title names the dialog. */
  label?: string;
  children: ReactNode;
  /** Tailwind max-width class of the card. */
  width?: string;
  /** When false, the backdrop and Escape do not close the dialog and there is no X button. */
  dismissable?: boolean;
  /** The X button in the corner; cards have it unless told otherwise, the other layouts do not. */
  closeButton?: boolean;
  layout?: ModalLayout;
  layer?: ModalLayer;
  /** data-testid of the backdrop. */
  testId?: string;
  /** Extra classes of the panel (of the card, or the whole panel of a bare or sheet dialog). */
  className?: string;
}

// Plain veils, no backdrop blur: a blurred backdrop is repainted with every change under it, which a
// counter PC painting in software feels on every dialog.
const BACKDROP: Record<ModalLayout, string> = {
  card: 'items-center justify-center bg-black/60 p-4',
  sheet: 'flex-col bg-page/[0.97] p-6',
  bare: 'items-start justify-center overflow-y-auto bg-black/60 p-4',
};

const PANEL: Record<ModalLayout, string> = {
  card: 'relative max-h-[90vh] w-full overflow-y-auto rounded-3xl bg-surface p-6 shadow-2xl',
  sheet: 'flex min-h-0 w-full flex-1 flex-col',
  bare: 'my-auto w-full',
};

const LAYER: Record<ModalLayer, string> = { dialog: 'z-50', raised: 'z-[60]', top: 'z-[100]' };

// The open dialogs, latest last: Escape closes only the one on top, and one that cannot be dismissed
// keeps Escape from reaching those under it.
const openDialogs: symbol[] = [];

/** A dialog over a dimmed backdrop; Escape and a click on the backdrop close it, the same in every dialog. */
export function Modal({
  open = true,
  onClose,
  title,
  label,
  children,
  width = 'max-w-lg',
  dismissable = true,
  layout = 'card',
  closeButton = layout === 'card',
  layer = 'dialog',
  testId,
  className = '',
}: ModalProps) {
  const close = useRef(onClose);
  const canDismiss = useRef(dismissable);
  close.current = onClose;
  canDismiss.current = dismissable;
  // A press that began inside the dialog and ended on the backdrop (selecting text) does not close it.
  const pressedOnBackdrop = useRef(false);
  const titleId = useId();

  useEffect(() => {
    if (!open) return;
    const me = Symbol('dialog');
    openDialogs.push(me);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || openDialogs[openDialogs.length - 1] !== me) return;
      if (canDismiss.current) close.current();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      openDialogs.splice(openDialogs.indexOf(me), 1);
    };
  }, [open]);

  if (!open) return null;
  const onBackdrop = (event: MouseEvent<HTMLDivElement>) => {
    const onItself = event.target === event.currentTarget && pressedOnBackdrop.current;
    pressedOnBackdrop.current = false;
    if (onItself && dismissable) onClose();
  };
  return (
    <div
      className={`fixed inset-0 flex ${LAYER[layer]} ${BACKDROP[layout]}`}
      data-testid={testId}
      onMouseDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={onBackdrop}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={label || !title ? undefined : titleId}
        className={`${PANEL[layout]} ${layout === 'card' ? width : ''} ${className}`}>
        {closeButton && dismissable && (
          <button
            type="button"
            aria-label="Close"
            onClick={onClose}
            className="absolute right-4 top-4 rounded-xl p-1.5 text-secondary hover:bg-page hover:text-accent"
          >
            <X className="h-5 w-5" />
          </button>
        )}
        {title && <h2 id={titleId} className="mb-4 pr-8 text-xl font-bold text-accent">{title}</h2>}
        {children}
      </div>
    </div>
  );
}
