// Placeholder until this screen is built.
export function CouponsScreen() {
  return <div className="p-8 text-slate-500">CouponsScreen</div>;
}
