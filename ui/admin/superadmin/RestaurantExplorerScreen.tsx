import { useState } from 'react';
import { Plus, Rocket, Search, Settings, SlidersHorizontal } from 'lucide-react';
import { restaurantApi } from '../../core/api';
import { Button } from '../../core/ui';
import type { Restaurant } from '../../core/types';
import { ExplorerCards } from './ExplorerCards';
import { filterVenues } from './explorerSearch';
import { GlobalSettingsDialog } from './GlobalSettingsDialog';
import { NewVenueDialog } from './NewVenueDialog';
import { ReleaseManagementDialog } from './ReleaseManagementDialog';
import { useExplorerData } from './useExplorerData';
import { useSystemSettingsForm } from './useSystemSettingsForm';
import { useVenueDetail } from './useVenueDetail';
import { VenueCard } from './VenueCard';
import { VenueDetailView } from './VenueDetailView';

type DialogKey = 'venue' | 'settings' | 'release' | null;

/** The super-administrator's restaurants: figures, search, onboarding, deletion and each venue's detail. */
export function RestaurantExplorerScreen() {
  const { restaurants, analytics, reload } = useExplorerData();
  const settings = useSystemSettingsForm();
  const venue = useVenueDetail(reload);
  const [search, setSearch] = useState('');
  const [dialog, setDialog] = useState<DialogKey>(null);
  const closeDialog = () => setDialog(null);

  const deleteVenue = async (restaurant: Restaurant) => {
    if (
      !confirm('Are you absolutely sure? This will delete the restaurant and all its data (orders, menu, users) permanently.')
    )
      return;
    try {
      await restaurantApi.remove(restaurant.id);
    } catch (error) {
      console.error('Failed to delete restaurant', error);
      alert('Failed to delete restaurant');
      return;
    }
    await reload();
    if (venue.open && venue.selected?.id === restaurant.id) venue.close();
    alert('Restaurant purged successfully.');
  };

  const dialogs = (
    <>
      <NewVenueDialog open={dialog === 'venue'} onClose={closeDialog} onCreated={reload} />
      <GlobalSettingsDialog
        open={dialog === 'settings'}
        onClose={closeDialog}
        supportNumber={settings.supportNumber}
        onSupportNumber={settings.setSupportNumber}
        loaded={settings.loaded}
      />
      <ReleaseManagementDialog
        open={dialog === 'release'}
        onClose={closeDialog}
        form={settings.release}
        setForm={settings.setRelease}
        loaded={settings.loaded}
      />
    </>
  );

  if (venue.open && venue.selected && venue.analytics) {
    return (
      <>
        <VenueDetailView
          restaurant={venue.selected}
          analytics={venue.analytics}
          venue={venue}
          onBack={venue.close}
          onDelete={deleteVenue}
        />
        {dialogs}
      </>
    );
  }

  const figuresOf = (id: string) => analytics?.restaurantBreakdown?.find((entry) => entry.id === id);
  const shown = filterVenues(restaurants, search);
  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <p className="text-xs font-bold uppercase tracking-widest text-primary">Zaykora Network</p>
          <h1 className="text-3xl font-bold text-accent">Restaurant Explorer</h1>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" icon={<Settings size={16} />} onClick={() => setDialog('settings')}>
            Global Settings
          </Button>
          <Button variant="outline" icon={<Rocket size={16} />} onClick={() => setDialog('release')}>
            OTA Updates
          </Button>
          <Button icon={<Plus size={16} />} onClick={() => setDialog('venue')}>
            Onboard New Venue
          </Button>
        </div>
      </div>

      <ExplorerCards analytics={analytics} venueCount={restaurants.length} />

      <div className="flex gap-3">
        <label className="flex flex-1 items-center gap-2 rounded-2xl border border-line bg-surface px-4 py-3 shadow-sm">
          <Search size={18} className="text-secondary" />
          <input
            type="search"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Search by venue name, location or manager email..."
            className="flex-1 bg-transparent text-sm text-accent outline-none"
          />
        </label>
        <Button variant="outline" icon={<SlidersHorizontal size={16} />}>
          Advanced
        </Button>
      </div>

      {shown.length === 0 ? (
        <p className="py-16 text-center text-secondary">No venues matching your query</p>
      ) : (
        <div className="grid grid-cols-1 gap-5 md:grid-cols-2 xl:grid-cols-3">
          {shown.map((restaurant) => (
            <VenueCard
              key={restaurant.id}
              restaurant={restaurant}
              figures={figuresOf(restaurant.id)}
              onOpen={venue.openVenue}
              onDelete={deleteVenue}
            />
          ))}
        </div>
      )}
      {dialogs}
    </div>
  );
}
