// Placeholder until this screen is built.
export function LoginScreen() {
  return <div className="p-8 text-slate-500">LoginScreen</div>;
}
