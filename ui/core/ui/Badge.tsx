import type { ReactNode } from 'react';

export type BadgeTone = 'primary' | 'success' | 'warning' | 'neutral' | 'dark';

const TONES: Record<BadgeTone, string> = {
  primary: 'bg-primary-light text-primary',
  success: 'bg-green-50 text-success border border-green-200',
  warning: 'bg-amber-50 text-amber-700 border border-amber-200',
  neutral: 'bg-page text-secondary border border-line',
  dark: 'bg-accent text-white',
};

/** A small rounded label in one of the palette tones. */
export function Badge({ tone = 'neutral', className = '', children }: { tone?: BadgeTone; className?: string; children: ReactNode }) {
  return (
    <span className={`inline-flex items-center gap-1.5 rounded-full px-3 py-1 text-xs font-bold ${TONES[tone]} ${className}`}>
      {children}
    </span>
  );
}
