import { Trash2 } from 'lucide-react';
import { rupees } from '../../core/money';
import type { GlobalAnalytics, Restaurant } from '../../core/types';

interface VenueCardProps {
  restaurant: Restaurant;
  figures: GlobalAnalytics['restaurantBreakdown'][number] | undefined;
  onOpen: (restaurant: Restaurant) => void;
  onDelete: (restaurant: Restaurant) => void;
}

/** One restaurant of the explorer; pressing it opens the detail, its bin deletes it. */
export function VenueCard({ restaurant, figures, onOpen, onDelete }: VenueCardProps) {
  return (
    <div
      role="button"
      tabIndex={0}
      onClick={() => onOpen(restaurant)}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          onOpen(restaurant);
        }
      }}
      className="group relative cursor-pointer rounded-3xl border border-line bg-surface p-6 shadow-sm transition hover:-translate-y-0.5 hover:shadow-md"
      data-testid="venue-card"
    >
      <button
        type="button"
        title="Delete venue"
        aria-label="Delete venue"
        onClick={(event) => {
          event.stopPropagation();
          onDelete(restaurant);
        }}
        className="absolute right-4 top-4 rounded-xl p-2 text-secondary opacity-0 transition hover:bg-primary-light hover:text-primary focus:opacity-100 group-hover:opacity-100"
      >
        <Trash2 size={16} />
      </button>
      <div className="flex h-12 w-12 items-center justify-center rounded-2xl bg-accent text-xl font-bold text-white">
        {(restaurant.name ?? '?').charAt(0).toUpperCase()}
      </div>
      <h3 className="mt-4 truncate text-lg font-bold text-accent" data-testid="venue-card-name">
        {restaurant.name}
      </h3>
      <p className="truncate text-sm text-secondary">{restaurant.address || 'Global HQ'}</p>
      <div className="mt-5 grid grid-cols-2 gap-3 border-t border-line pt-4">
        <div>
          <p className="text-xs text-secondary">Monthly Yield</p>
          <p className="font-bold text-accent" data-testid="venue-card-yield">
            {rupees(figures?.totalRevenue)}
          </p>
        </div>
        <div>
          <p className="text-xs text-secondary">Orders</p>
          <p className="font-bold text-accent" data-testid="venue-card-orders">
            {figures ? figures.orderCount : 0}
          </p>
        </div>
      </div>
      <p className="mt-4 flex items-center gap-2 text-xs font-semibold text-success">
        <span className="h-2 w-2 animate-pulse rounded-full bg-success" /> Active Status
      </p>
    </div>
  );
}
