import { Eye, EyeOff, Pencil, Trash2 } from 'lucide-react';
import type { MenuItem } from '../../core/types';
import { rupees } from '../../core/money';

/** The id's last 8 characters: ids made together share their leading (time) part, so the tail tells them apart. */
export const itemIdText = (id: unknown) => `…${String(id).slice(-8)}`;

interface MenuItemsTableProps {
  rows: MenuItem[];
  loading: boolean;
  selection: string[];
  headerTicked: boolean;
  onToggleAll: (ticked: boolean) => void;
  onToggle: (id: string) => void;
  onEdit: (item: MenuItem) => void;
  onDelete: (item: MenuItem) => void;
}

export function MenuItemsTable(props: MenuItemsTableProps) {
  const { rows, loading, selection, headerTicked } = props;
  return (
    <div className="overflow-x-auto rounded-3xl border border-line bg-surface shadow-sm">
      <table className="w-full text-left text-sm">
        <thead className="border-b border-line bg-page text-xs uppercase tracking-wide text-secondary">
          <tr>
            <th className="w-12 px-4 py-3">
              <input
                type="checkbox"
                aria-label="Select all items"
                checked={headerTicked}
                onChange={(event) => props.onToggleAll(event.target.checked)}
              />
            </th>
            <th className="px-4 py-3">Item</th>
            <th className="px-4 py-3">Category</th>
            <th className="px-4 py-3">Price</th>
            <th className="px-4 py-3">Status</th>
            <th className="px-4 py-3 text-right">Actions</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((item) => {
            const ticked = selection.includes(item.id);
            return (
              <tr
                key={item.id}
                data-testid="menu-row"
                className={`group border-b border-line last:border-0 ${ticked ? 'bg-primary-light' : 'hover:bg-page'}`}
              >
                <td className="px-4 py-3">
                  <input
                    type="checkbox"
                    aria-label={`Select ${item.name}`}
                    checked={ticked}
                    onChange={() => props.onToggle(item.id)}
                  />
                </td>
                <td className="px-4 py-3">
                  <div className="flex items-center gap-3">
                    <span className="text-2xl">{item.image || '🍽️'}</span>
                    <div>
                      <div className="font-semibold text-accent" data-testid="menu-row-name">
                        {item.name}
                      </div>
                      <div className="text-xs text-secondary">ID: {itemIdText(item.id)}</div>
                    </div>
                  </div>
                </td>
                <td className="px-4 py-3 text-secondary">{item.category?.name ?? ''}</td>
                <td className="px-4 py-3 font-semibold">{rupees(Number(item.price ?? 0))}</td>
                <td className="px-4 py-3">
                  {item.isAvailable === false ? (
                    <span className="flex items-center gap-1.5 text-secondary opacity-60">
                      <EyeOff className="h-4 w-4" />
                      Hidden
                    </span>
                  ) : (
                    <span className="flex items-center gap-1.5 text-success">
                      <Eye className="h-4 w-4" />
                      Available
                    </span>
                  )}
                </td>
                <td className="px-4 py-3">
                  <div className="flex justify-end gap-1 opacity-0 transition group-hover:opacity-100 focus-within:opacity-100">
                    <button
                      type="button"
                      title="Edit"
                      aria-label={`Edit ${item.name}`}
                      onClick={() => props.onEdit(item)}
                      className="rounded-lg p-2 text-secondary hover:bg-page hover:text-accent"
                    >
                      <Pencil className="h-4 w-4" />
                    </button>
                    <button
                      type="button"
                      title="Delete"
                      aria-label={`Delete ${item.name}`}
                      onClick={() => props.onDelete(item)}
                      className="rounded-lg p-2 text-primary hover:bg-primary-light"
                    >
                      <Trash2 className="h-4 w-4" />
                    </button>
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {!loading && rows.length === 0 && (
        <p className="p-10 text-center text-secondary">No items found. Create some to get started!</p>
      )}
    </div>
  );
}
