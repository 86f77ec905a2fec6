// Placeholder until this screen is built.
export function MenuManagementScreen() {
  return <div className="p-8 text-slate-500">MenuManagementScreen</div>;
}
