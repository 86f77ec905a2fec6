// The menu side of the POS: table button, search, category pills and the item grid.
import { memo } from 'react';
import { Search } from 'lucide-react';
import type { Category, MenuItem, Table } from '../core/types';
import { ALL_CATEGORIES } from './catalogueFilter';
import { MenuGrid } from './MenuGrid';

export interface CatalogueColumnProps {
  selectedTable: Table | null;
  onOpenPicker: () => void;
  search: string;
  onSearch: (text: string) => void;
  categories: Category[];
  category: string;
  onCategory: (categoryId: string) => void;
  items: MenuItem[];
  onAdd: (item: MenuItem) => void;
}

export const CatalogueColumn = memo(function CatalogueColumn(props: CatalogueColumnProps) {
  const { selectedTable } = props;
  return (
    <section className="flex min-h-0 min-w-0 flex-1 flex-col gap-3">
      <div className="flex flex-wrap items-center gap-3">
        <button
          type="button"
          onClick={props.onOpenPicker}
          data-testid="table-button"
          className={`rounded-xl px-4 py-2.5 text-sm font-bold shadow-sm ${
            selectedTable ? 'bg-accent text-white' : 'animate-pulse bg-primary text-white'
          }`}
        >
          {selectedTable ? (
            <>
              Table {selectedTable.number} <span className="font-normal opacity-80">(Change)</span>
            </>
          ) : (
            <>
              Select Table <span className="font-normal opacity-80">(Choose)</span>
            </>
          )}
        </button>
        <div className="relative min-w-[12rem] flex-1">
          <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-secondary" />
          <input
            type="text"
            value={props.search}
            onChange={(event) => props.onSearch(event.target.value)}
            placeholder="Search menu items..."
            className="w-full rounded-xl border border-line bg-surface py-2.5 pl-9 pr-3 text-sm outline-none focus:border-primary"
          />
        </div>
      </div>
      <div className="flex gap-2 overflow-x-auto pb-1" data-testid="category-pills">
        {[{ id: ALL_CATEGORIES, name: 'All Items' }, ...props.categories].map((category) => {
          const active = props.category === category.id;
          return (
            <button
              type="button"
              key={category.id}
              onClick={() => props.onCategory(category.id)}
              className={`whitespace-nowrap rounded-full px-4 py-1.5 text-sm font-semibold transition ${
                active ? 'bg-primary text-white shadow' : 'border border-line bg-surface text-secondary hover:text-accent'
              }`}
            >
              {category.name}
            </button>
          );
        })}
      </div>
      <MenuGrid items={props.items} onAdd={props.onAdd} resetKey={`${props.category}|${props.search}`} />
    </section>
  );
});
