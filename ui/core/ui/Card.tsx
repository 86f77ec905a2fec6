import type { HTMLAttributes } from 'react';

/** A white surface with the house border and 1.5rem corners. */
export function Card({ className = '', ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={`rounded-3xl border border-line bg-surface shadow-sm ${className}`} {...rest} />;
}
