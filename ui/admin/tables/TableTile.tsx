import { LayoutGrid, Trash2, Users } from 'lucide-react';
import type { Table } from '../../core/types';

interface TableTileProps {
  table: Table;
  canDelete: boolean;
  onOpen: (table: Table) => void;
  onDelete: (table: Table) => void;
}

/** One table of the floor: white when empty, red with a pulsing dot when occupied. */
export function TableTile({ table, canDelete, onOpen, onDelete }: TableTileProps) {
  const occupied = table.status === 'OCCUPIED';
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="table-tile"
      data-status={String(table.status ?? '')}
      onClick={() => onOpen(table)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') onOpen(table);
      }}
      className={`group relative flex aspect-square cursor-pointer flex-col items-center justify-center gap-2 rounded-3xl border-2 p-4 transition hover:-translate-y-0.5 hover:shadow-lg ${
        occupied ? 'border-primary bg-primary text-white' : 'border-line bg-surface text-accent'
      }`}
    >
      {occupied && (
        <span className="absolute right-4 top-4 flex h-3 w-3">
          <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-white opacity-75" />
          <span className="relative inline-flex h-3 w-3 rounded-full bg-white" />
        </span>
      )}
      {canDelete && !occupied && (
        <button
          type="button"
          title="Delete Table"
          aria-label="Delete Table"
          onClick={(event) => {
            event.stopPropagation();
            onDelete(table);
          }}
          className="absolute right-3 top-3 hidden h-8 w-8 items-center justify-center rounded-full bg-primary-light text-primary hover:bg-primary hover:text-white group-hover:flex"
        >
          <Trash2 className="h-4 w-4" />
        </button>
      )}
      <LayoutGrid className={`h-6 w-6 ${occupied ? 'text-white/80' : 'text-secondary'}`} />
      <span className="text-3xl font-extrabold" data-testid="table-label">
        {String(table.number)}
      </span>
      <span className={`flex items-center gap-1 text-sm ${occupied ? 'text-white/90' : 'text-secondary'}`}>
        <Users className="h-4 w-4" />
        {table.capacity}
      </span>
    </div>
  );
}
