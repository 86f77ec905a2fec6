// Placeholder until this screen is built.
export function AdminDashboardScreen() {
  return <div className="p-8 text-slate-500">AdminDashboardScreen</div>;
}
