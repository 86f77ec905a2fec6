/** The dark band that opens each settings section. */
export function SectionBand({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <div className="rounded-t-3xl bg-accent px-6 py-5 text-white">
      <h2 className="text-xl font-bold">{title}</h2>
      <p className="text-sm text-white/70">{subtitle}</p>
    </div>
  );
}

export const fieldClass =
  'w-full rounded-xl border border-line bg-white px-4 py-2.5 text-sm text-accent outline-none focus:border-primary';

export const labelClass = 'mb-1 block text-xs font-bold uppercase tracking-wide text-secondary';
