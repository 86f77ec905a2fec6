import { FileSpreadsheet } from 'lucide-react';
import { Badge, Button, Card } from '../../core/ui';
import type { DateRange, QuickRange } from './exportDates';

interface RangeExportPanelProps {
  range: DateRange;
  onRange: (range: DateRange) => void;
  onQuick: (which: QuickRange) => void;
  exporting: boolean;
  onExport: () => Promise<void>;
}

const QUICK: [QuickRange, string][] = [
  ['today', 'Today'],
  ['month', 'This Month'],
  ['year', 'This Year'],
];

/** Orders of any date range as CSV. */
export function RangeExportPanel({ range, onRange, onQuick, exporting, onExport }: RangeExportPanelProps) {
  const dateInput = 'mt-1 w-full rounded-xl border border-line bg-page px-3 py-2 text-sm text-accent';
  return (
    <Card className="p-6" data-testid="range-export">
      <div className="mb-4 flex flex-wrap items-start justify-between gap-2">
        <div>
          <h3 className="text-lg font-bold text-accent">Financial Intelligence</h3>
          <p className="text-sm text-secondary">Granular Data Extraction</p>
        </div>
        <Badge tone="success">Ready for Export</Badge>
      </div>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-3 sm:items-end">
        <label className="text-xs font-bold text-secondary">
          Analysis Start
          <input
            type="date"
            className={dateInput}
            value={range.start}
            onChange={(event) => onRange({ ...range, start: event.target.value })}
          />
        </label>
        <label className="text-xs font-bold text-secondary">
          Analysis End
          <input
            type="date"
            className={dateInput}
            value={range.end}
            onChange={(event) => onRange({ ...range, end: event.target.value })}
          />
        </label>
        <Button variant="accent" busy={exporting} onClick={onExport} icon={<FileSpreadsheet size={16} />}>
          Generate CSV
        </Button>
      </div>
      <div className="mt-3 flex flex-wrap gap-2" data-testid="quick-ranges">
        {QUICK.map(([key, label]) => (
          <button
            key={key}
            type="button"
            onClick={() => onQuick(key)}
            className="rounded-xl border border-line px-3 py-1.5 text-xs font-bold text-secondary hover:border-primary hover:text-primary"
          >
            {label}
          </button>
        ))}
      </div>
    </Card>
  );
}
