import { useEffect, type ReactNode } from 'react';
import { X } from 'lucide-react';

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  children: ReactNode;
  /** Tailwind max-width class of the dialog. */
  width?: string;
  /** When false, the backdrop and Escape do not close the dialog. */
  dismissable?: boolean;
  className?: string;
}

/** A centred dialog over a dimmed backdrop, with an X button; Escape and a backdrop click close it. */
export function Modal({ open, onClose, title, children, width = 'max-w-lg', dismissable = true, className = '' }: ModalProps) {
  useEffect(() => {
    if (!open || !dismissable) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, dismissable, onClose]);
  if (!open) return null;
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm"
      onClick={dismissable ? onClose : undefined}
    >
      <div
        role="dialog"
        aria-modal="true"
        className={`relative max-h-[90vh] w-full overflow-y-auto rounded-3xl bg-surface p-6 shadow-2xl ${width} ${className}`}
        onClick={(event) => event.stopPropagation()}
      >
        <button
          type="button"
          aria-label="Close"
          onClick={onClose}
          className="absolute right-4 top-4 rounded-xl p-1.5 text-secondary hover:bg-page hover:text-accent"
        >
          <X className="h-5 w-5" />
        </button>
        {title && <h2 className="mb-4 pr-8 text-xl font-bold text-accent">{title}</h2>}
        {children}
      </div>
    </div>
  );
}
