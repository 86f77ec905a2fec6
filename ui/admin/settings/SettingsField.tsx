import { Loader2 } from 'lucide-react';
import type { InputHTMLAttributes, ReactNode } from 'react';
import { fieldClass, labelClass } from './SectionBand';

interface SettingsFieldProps {
  id: string;
  label: string;
  className?: string;
  children: ReactNode;
}

/** A settings label above its control; the control carries the `id` the label points at. */
export function SettingsField({ id, label, className, children }: SettingsFieldProps) {
  return (
    <div className={className}>
      <label className={labelClass} htmlFor={id}>
        {label}
      </label>
      {children}
    </div>
  );
}

interface SettingsInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'className'> {
  id: string;
  label: string;
}

/** A labelled plain text field of a settings form. */
export function SettingsInput({ id, label, ...input }: SettingsInputProps) {
  return (
    <SettingsField id={id} label={label}>
      <input id={id} className={fieldClass} {...input} />
    </SettingsField>
  );
}

interface SaveButtonProps {
  saving: boolean;
  /** Background class of the button. */
  tone: string;
  icon: ReactNode;
  children: ReactNode;
}

/** The submit button of a settings form; while saving it shows only a spinner. */
export function SaveButton({ saving, tone, icon, children }: SaveButtonProps) {
  return (
    <button
      type="submit"
      disabled={saving}
      className={`flex items-center gap-2 rounded-xl ${tone} px-5 py-2.5 text-sm font-bold text-white disabled:opacity-60`}
    >
      {saving ? (
        <Loader2 className="animate-spin" size={16} aria-label="Saving" />
      ) : (
        <>
          {icon} {children}
        </>
      )}
    </button>
  );
}
