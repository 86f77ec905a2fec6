import type { InputHTMLAttributes } from 'react';

interface DialogFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'className'> {
  label: string;
  value: string;
  onChange: (value: string) => void;
}

/** A labelled input of a form dialog; the label wraps the input so it names it. */
export function DialogField({ label, onChange, ...input }: DialogFieldProps) {
  return (
    <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
      {label}
      <input
        {...input}
        onChange={(event) => onChange(event.target.value)}
        className="rounded-xl border border-line bg-page px-3 py-2.5 font-normal outline-none focus:border-primary"
      />
    </label>
  );
}
