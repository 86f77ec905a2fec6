// Placeholder until this screen is built.
export function SettingsScreen() {
  return <div className="p-8 text-slate-500">SettingsScreen</div>;
}
