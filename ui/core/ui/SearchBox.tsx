import { Search } from 'lucide-react';

interface SearchBoxProps {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  /** Extra classes for the wrapper, e.g. a width. */
  className?: string;
  /** A taller field, as in the sidebar. */
  tall?: boolean;
}

/** A text field with a magnifier icon, used to filter a list as the user types. */
export function SearchBox({ value, onChange, placeholder, className = '', tall = false }: SearchBoxProps) {
  return (
    <div className={className ? `relative ${className}` : 'relative'}>
      <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-secondary" />
      <input
        type="text"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        placeholder={placeholder}
        className={`w-full rounded-xl border border-line bg-page ${tall ? 'py-2.5' : 'py-2'} pl-9 pr-3 text-sm outline-none focus:border-primary`}
      />
    </div>
  );
}
