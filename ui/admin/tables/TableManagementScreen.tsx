// Placeholder until this screen is built.
export function TableManagementScreen() {
  return <div className="p-8 text-slate-500">TableManagementScreen</div>;
}
