import { Download, Trash2 } from 'lucide-react';
import { rupees } from '../../core/money';
import { Card } from '../../core/ui';
import type { ExplorerAnalytics } from '../../core/types';
import { monthOnMonth } from './networkFigures';

interface MonthlyLedgerProps {
  months: ExplorerAnalytics['yearlyData'];
  onDownload: (monthName: string) => void;
  onPurge: (monthName: string) => void;
}

/** The year's months with their revenue, each exportable and purgeable. */
export function MonthlyLedger({ months, onDownload, onPurge }: MonthlyLedgerProps) {
  const changes = monthOnMonth(months);
  return (
    <Card className="p-6" data-testid="monthly-ledger">
      <div className="mb-4 flex items-center justify-between">
        <h3 className="text-lg font-bold text-accent">Monthly Sales Ledger</h3>
        <button type="button" className="text-sm font-bold text-primary hover:underline">
          Download Report
        </button>
      </div>
      <ul className="divide-y divide-line">
        {months.map((month, index) => (
          <li key={`${month.name}-${index}`} className="flex items-center gap-4 py-3" data-testid="ledger-row">
            <span className="flex h-9 w-9 items-center justify-center rounded-xl bg-page text-sm font-bold text-secondary">
              {index + 1}
            </span>
            <div className="flex-1">
              <p className="font-bold text-accent" data-testid="ledger-month">
                {month.name}
              </p>
              <p className="text-xs text-secondary">Revenue Phase</p>
            </div>
            <span className="font-bold text-accent" data-testid="ledger-total">
              {rupees(month.total)}
            </span>
            <span
              className={`w-14 text-right text-xs font-bold ${changes[index]?.rising ? 'text-success' : 'text-red-600'}`}
              data-testid="ledger-change"
            >
              {changes[index]?.text ?? ''}
            </span>
            <button
              type="button"
              title={`Download CSV for ${month.name}`}
              aria-label={`Download CSV for ${month.name}`}
              onClick={() => onDownload(month.name)}
              className="rounded-xl p-2 text-secondary hover:bg-page hover:text-accent"
            >
              <Download size={16} />
            </button>
            <button
              type="button"
              title={`Purge order data for ${month.name}`}
              aria-label={`Purge order data for ${month.name}`}
              onClick={() => onPurge(month.name)}
              className="rounded-xl p-2 text-secondary hover:bg-primary-light hover:text-primary"
            >
              <Trash2 size={16} />
            </button>
          </li>
        ))}
      </ul>
    </Card>
  );
}
