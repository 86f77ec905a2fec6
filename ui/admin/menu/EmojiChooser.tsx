import { useMemo, useState } from 'react';
import { Search } from 'lucide-react';
import { searchEmoji } from './emojiCatalogue';

interface EmojiChooserProps {
  value: string;
  onChoose: (emoji: string) => void;
}

/** The item's picture: the current emoji, and a searchable grid of the food catalogue to pick another. */
export function EmojiChooser({ value, onChoose }: EmojiChooserProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const matches = useMemo(() => searchEmoji(search.trim()), [search]);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-3">
        <span className="flex h-12 w-12 items-center justify-center rounded-2xl bg-page text-3xl" data-testid="item-emoji">
          {value || '🍽️'}
        </span>
        <button
          type="button"
          onClick={() => setOpen((shown) => !shown)}
          className="rounded-xl border border-line px-3 py-2 text-sm font-semibold text-accent hover:bg-page"
        >
          {open ? 'Hide Pictures' : 'Choose Picture'}
        </button>
      </div>
      {open && (
        <div className="rounded-2xl border border-line p-3">
          <div className="relative mb-2">
            <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-secondary" />
            <input
              type="text"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search pictures..."
              className="w-full rounded-xl border border-line bg-page py-2 pl-9 pr-3 text-sm outline-none focus:border-primary"
            />
          </div>
          {matches.length === 0 ? (
            <p className="p-3 text-center text-sm text-secondary">No pictures match.</p>
          ) : (
            <div className="grid max-h-40 grid-cols-8 gap-1 overflow-y-auto">
              {matches.map((entry) => (
                <button
                  key={entry.emoji}
                  type="button"
                  title={entry.keywords}
                  aria-label={entry.keywords}
                  onClick={() => {
                    onChoose(entry.emoji);
                    setOpen(false);
                  }}
                  className={`rounded-lg p-1 text-2xl hover:bg-primary-light ${entry.emoji === value ? 'bg-primary-light' : ''}`}
                >
                  {entry.emoji}
                </button>
              ))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
