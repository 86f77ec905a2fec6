// Placeholder until this screen is built.
export function AnalyticsScreen() {
  return <div className="p-8 text-slate-500">AnalyticsScreen</div>;
}
