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

function DateField({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  return (
    <label className="text-xs font-bold text-secondary">
      {label}
      <input
        type="date"
        className="mt-1 w-full rounded-xl border border-line bg-page px-3 py-2 text-sm text-accent"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}

/** Orders of any date range as CSV. */
export function RangeExportPanel({ range, onRange, onQuick, exporting, onExport }: RangeExportPanelProps) {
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
        <DateField label="Analysis Start" value={range.start} onChange={(start) => onRange({ ...range, start })} />
        <DateField label="Analysis End" value={range.end} onChange={(end) => onRange({ ...range, end })} />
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
