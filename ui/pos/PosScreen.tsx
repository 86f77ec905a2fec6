// Placeholder until this screen is built.
export function PosScreen() {
  return <div className="p-8 text-slate-500">PosScreen</div>;
}
