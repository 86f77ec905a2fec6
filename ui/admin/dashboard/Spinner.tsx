/** The loading indicator of the analytics screens. */
export function Spinner({ label = 'Loading' }: { label?: string }) {
  return (
    <div className="flex h-64 items-center justify-center" role="status" aria-label={label}>
      <div className="h-10 w-10 animate-spin rounded-full border-4 border-[#feeeee] border-t-primary" />
    </div>
  );
}
