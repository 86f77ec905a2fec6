// The item grid, drawing only the rows in view: a restaurant's menu may hold thousands of items, and a
// keystroke in the search box must not rebuild thousands of cards.
import { memo, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { readMoney } from '../core/readers';
import type { MenuItem } from '../core/types';
import { rupees } from '../core/money';

const CARD_MIN_WIDTH = 168;
const CARD_HEIGHT = 132;
const GAP = 12;
const OVERSCAN_ROWS = 3;
// Before the first measurement (and where nothing is laid out) the grid assumes this viewport.
const DEFAULT_VIEW = { width: 4 * (CARD_MIN_WIDTH + GAP), height: 900 };

export interface GridWindow {
  columns: number;
  rowHeight: number;
  totalHeight: number;
  first: number;
  last: number;
}

/** Which items are drawn for a viewport: whole rows in view plus a few above and below. */
export function gridWindow(count: number, width: number, height: number, scrollTop: number): GridWindow {
  const columns = Math.max(1, Math.floor((width + GAP) / (CARD_MIN_WIDTH + GAP)));
  const rowHeight = CARD_HEIGHT + GAP;
  const rows = Math.ceil(count / columns);
  const firstRow = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN_ROWS);
  const lastRow = Math.min(rows, Math.ceil((scrollTop + height) / rowHeight) + OVERSCAN_ROWS);
  return {
    columns,
    rowHeight,
    totalHeight: Math.max(0, rows * rowHeight - GAP),
    first: firstRow * columns,
    last: Math.min(count, lastRow * columns),
  };
}

const ItemCard = memo(function ItemCard({ item, onAdd }: { item: MenuItem; onAdd: (item: MenuItem) => void }) {
  return (
    <button
      type="button"
      onClick={() => onAdd(item)}
      style={{ height: CARD_HEIGHT }}
      className="flex flex-col items-start overflow-hidden rounded-2xl border border-line bg-surface p-3 text-left shadow-sm transition hover:border-primary hover:shadow-md"
      data-testid="menu-item"
    >
      <span className="mb-1 text-2xl leading-none">{item.image || '🍕'}</span>
      <span className="line-clamp-2 text-sm font-bold text-accent">{item.name}</span>
      <span className="mt-auto text-sm font-semibold text-primary">{rupees(readMoney(item.price))}</span>
      <span className="truncate text-[11px] text-secondary">{item.category?.name || 'Item'}</span>
    </button>
  );
});

export interface MenuGridProps {
  items: MenuItem[];
  onAdd: (item: MenuItem) => void;
  /** A new value (another search or category) scrolls back to the top. */
  resetKey: string;
}

export const MenuGrid = memo(function MenuGrid({ items, onAdd, resetKey }: MenuGridProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState(DEFAULT_VIEW);
  const [scrollTop, setScrollTop] = useState(0);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      if (element.clientWidth > 0) setView({ width: element.clientWidth, height: element.clientHeight || DEFAULT_VIEW.height });
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
    setScrollTop(0);
  }, [resetKey]);

  const w = gridWindow(items.length, view.width, view.height, scrollTop);
  return (
    <div
      ref={scroller}
      onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
      className="max-h-[75vh] min-h-[16rem] flex-1 overflow-y-auto pr-1 lg:max-h-none"
      data-testid="menu-grid"
    >
      {items.length === 0 ? (
        <div className="flex h-full items-center justify-center py-16 text-lg font-semibold text-secondary">Empty Menu</div>
      ) : (
        <div style={{ height: w.totalHeight, position: 'relative' }}>
          <div
            style={{
              position: 'absolute',
              top: Math.floor(w.first / w.columns) * w.rowHeight,
              left: 0,
              right: 0,
              display: 'grid',
              gap: GAP,
              gridTemplateColumns: `repeat(${w.columns}, minmax(0, 1fr))`,
            }}
          >
            {items.slice(w.first, w.last).map((item) => (
              <ItemCard key={item.id} item={item} onAdd={onAdd} />
            ))}
          </div>
        </div>
      )}
    </div>
  );
});
