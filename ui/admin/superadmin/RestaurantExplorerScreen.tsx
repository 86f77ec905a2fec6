// Placeholder until this screen is built.
export function RestaurantExplorerScreen() {
  return <div className="p-8 text-slate-500">RestaurantExplorerScreen</div>;
}
