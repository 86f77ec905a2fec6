/** An order's status: green when "COMPLETED", blue otherwise. */
export function StatusBadge({ status }: { status?: string | null }) {
  const completed = status === 'COMPLETED';
  return (
    <span
      className={`inline-block rounded-full px-2.5 py-0.5 text-xs font-bold ${
        completed ? 'bg-green-100 text-success' : 'bg-blue-100 text-blue-700'
      }`}
      data-testid="order-status"
    >
      {status ?? ''}
    </span>
  );
}
