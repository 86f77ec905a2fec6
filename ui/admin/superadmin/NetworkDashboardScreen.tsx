// Placeholder until this screen is built.
export function NetworkDashboardScreen() {
  return <div className="p-8 text-slate-500">NetworkDashboardScreen</div>;
}
