import { useRef, useState, type ButtonHTMLAttributes, type MouseEvent, type ReactNode } from 'react';
import { Spinner } from './Spinner';

export type ButtonVariant = 'primary' | 'accent' | 'success' | 'outline' | 'ghost' | 'danger';

const VARIANTS: Record<ButtonVariant, string> = {
  primary: 'bg-primary text-white hover:bg-primary-dark shadow-sm',
  accent: 'bg-accent text-white hover:bg-black shadow-sm',
  success: 'bg-success text-white hover:brightness-110 shadow-sm',
  outline: 'border border-line bg-surface text-accent hover:bg-page',
  ghost: 'text-secondary hover:bg-page hover:text-accent',
  danger: 'bg-primary-light text-primary hover:bg-primary hover:text-white',
};

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick'> {
  variant?: ButtonVariant;
  /** Shows a spinner and disables the button. */
  busy?: boolean;
  icon?: ReactNode;
  /** A promise-returning handler keeps the button disabled until it settles, so double presses do nothing. */
  onClick?: (event: MouseEvent<HTMLButtonElement>) => unknown;
}

/** The house button: palette variants, 0.75rem corners, and a guard against double presses. */
export function Button({
  variant = 'primary',
  busy = false,
  icon,
  className = '',
  disabled,
  onClick,
  children,
  type = 'button',
  ...rest
}: ButtonProps) {
  const running = useRef(false);
  const [pending, setPending] = useState(false);
  const handle = async (event: MouseEvent<HTMLButtonElement>) => {
    if (running.current || !onClick) return;
    const result = onClick(event);
    if (result instanceof Promise) {
      running.current = true;
      setPending(true);
      try {
        await result;
      } finally {
        running.current = false;
        setPending(false);
      }
    }
  };
  const showBusy = busy || pending;
  return (
    <button
      type={type}
      disabled={disabled || showBusy}
      onClick={onClick ? handle : undefined}
      className={`inline-flex items-center justify-center gap-2 rounded-xl px-4 py-2.5 text-sm font-semibold transition disabled:cursor-not-allowed disabled:opacity-60 ${VARIANTS[variant]} ${className}`}
      {...rest}
    >
      {showBusy ? <Spinner className="h-4 w-4" /> : icon}
      {children}
    </button>
  );
}
