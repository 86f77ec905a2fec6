// The day-end report of a chosen business day: figures, printing (receipt printer or 80 mm print page)
// and CSV export.
import { useEffect, useRef, useState } from 'react';
import { Download, Printer } from 'lucide-react';
import { analyticsApi } from '../../core/api';
import { getSavedPrinterName, isHost, printDayEndReportLocal, saveCsvFileLocally } from '../../core/bridge';
import type { DayEndReport, Restaurant } from '../../core/types';
import { Modal, useSingleFlight } from '../../core/ui';
import { PrintArea } from '../../orders/PrintArea';
import { dayEndPrintJob } from '../../orders/printJob';
import { printThroughWebViewAfter } from '../../orders/printPage';
import { billRangeText, dayEndAmountRows, dayEndCsv, dayEndCsvFileName, localIsoDate } from './dayEndReport';
import { DayEndTicket } from './DayEndTicket';
import { downloadText } from '../../core/downloadText';
import { errorMessage, errorText } from '../../core/errors';
import { rupees } from '../../core/money';

export const DAY_END_TEXT = {
  loadFailed: 'Could not load the day-end report',
  printed: 'Day-end report sent to printer!',
  printFailed: 'Printing failed: ',
  noPrinter: 'No thermal printer selected. Using browser print...',
  exported: 'Day-end report exported successfully!',
} as const;

/** How long the browser print waits, so the print area is drawn before the print dialog takes over. */
const BROWSER_PRINT_DELAY_MS = 100;

function Figure({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div className="rounded-2xl bg-page px-4 py-3">
      <p className="text-xs font-medium text-secondary">{label}</p>
      <p className="text-lg font-bold text-accent" data-testid={testId}>
        {value}
      </p>
    </div>
  );
}

function Breakdown({ title, head, rows, testId }: { title: string; head: [string, string]; rows: [string, string, string][]; testId: string }) {
  if (rows.length === 0) return null;
  return (
    <div>
      <h3 className="mb-1 text-sm font-bold text-accent">{title}</h3>
      <table className="w-full text-sm" data-testid={testId}>
        <thead>
          <tr className="text-left text-xs text-secondary">
            <th className="py-1 font-semibold">{head[0]}</th>
            <th className="py-1 text-right font-semibold">{head[1]}</th>
            <th className="py-1 text-right font-semibold">Amount</th>
          </tr>
        </thead>
        <tbody>
          {rows.map(([name, count, amount]) => (
            <tr key={name} className="border-t border-line-soft">
              <td className="py-1">{name}</td>
              <td className="py-1 text-right">{count}</td>
              <td className="py-1 text-right font-semibold">{amount}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ReportFigures({ report }: { report: DayEndReport }) {
  const slug = (label: string) => `day-end-${label.toLowerCase().replace(/[^a-z]+/g, '-')}`;
  return (
    <div className="space-y-4" data-testid="day-end-figures">
      <div className="grid grid-cols-3 gap-2">
        <Figure label="Bills" value={billRangeText(report)} testId="day-end-bills" />
        <Figure label="Completed Orders" value={String(report.completedOrders)} testId="day-end-completed" />
        <Figure label="Open Orders" value={String(report.openOrders)} testId="day-end-open" />
      </div>
      <div className="space-y-1 rounded-2xl border border-line p-4 text-sm">
        {dayEndAmountRows(report).map((row) => (
          <div key={row.label} className={`flex justify-between ${row.total ? 'border-t border-line pt-2 text-base font-black' : ''}`}>
            <span className={row.total ? '' : 'text-secondary'}>{row.label}</span>
            <span data-testid={slug(row.label)}>{rupees(row.amount)}</span>
          </div>
        ))}
      </div>
      <Breakdown
        title="By Payment Method"
        head={['Method', 'Orders']}
        rows={report.byPaymentMethod.map((row) => [row.method, String(row.count), rupees(row.amount)])}
        testId="day-end-payments"
      />
      <Breakdown
        title="By Category"
        head={['Category', 'Qty']}
        rows={report.byCategory.map((row) => [row.category, String(row.quantity), rupees(row.amount)])}
        testId="day-end-categories"
      />
    </div>
  );
}

export interface DayEndDialogProps {
  open: boolean;
  onClose: () => void;
  restaurant: Restaurant | null;
  /** The moment "today" is taken from (tests fix it). */
  now?: () => Date;
}

export function DayEndDialog({ open, onClose, restaurant, now = () => new Date() }: DayEndDialogProps) {
  const [date, setDate] = useState(() => localIsoDate(now()));
  const [report, setReport] = useState<DayEndReport | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [reloads, setReloads] = useState(0);
  const asked = useRef(0);

  useEffect(() => {
    if (!open || !date) return;
    const request = ++asked.current;
    setLoading(true);
    setError(null);
    setReport(null);
    analyticsApi
      .dayEnd(date)
      .then(({ data }) => {
        if (request === asked.current) setReport(data);
      })
      .catch((failure) => {
        if (request === asked.current) setError(errorMessage(failure, DAY_END_TEXT.loadFailed));
      })
      .finally(() => {
        if (request === asked.current) setLoading(false);
      });
  }, [open, date, reloads]);

  const [print, printing] = useSingleFlight(async () => {
    if (!report) return;
    const printerName = getSavedPrinterName();
    if (isHost && printerName) {
      try {
        await printDayEndReportLocal(dayEndPrintJob(printerName, report, restaurant));
        window.alert(DAY_END_TEXT.printed);
      } catch (failure) {
        window.alert(DAY_END_TEXT.printFailed + errorText(failure));
      }
      return;
    }
    if (isHost) window.alert(DAY_END_TEXT.noPrinter);
    await printThroughWebViewAfter(BROWSER_PRINT_DELAY_MS);
  });

  const exportCsv = async () => {
    if (!report) return;
    const text = dayEndCsv(report);
    const fileName = dayEndCsvFileName(report.date || date);
    if (isHost) {
      if (await saveCsvFileLocally(text, fileName)) window.alert(DAY_END_TEXT.exported);
    } else {
      downloadText(text, fileName, 'text/csv;charset=utf-8;');
    }
  };

  return (
    <Modal open={open} onClose={onClose} title="Day-End Report" width="max-w-xl">
      <div className="space-y-4" data-testid="day-end-dialog">
        <label className="flex items-center gap-3 text-sm font-semibold text-accent">
          Business day
          <input
            type="date"
            aria-label="Report date"
            value={date}
            onChange={(event) => setDate(event.target.value)}
            className="rounded-xl border border-line px-3 py-2"
          />
        </label>

        {loading && (
          <p className="py-6 text-center text-sm text-secondary" role="status" data-testid="day-end-loading">
            Loading report…
          </p>
        )}
        {error && (
          <div className="rounded-2xl bg-red-50 p-4 text-sm text-red-700" role="alert">
            <p>{error}</p>
            <button type="button" onClick={() => setReloads((n) => n + 1)} className="mt-2 font-bold underline">
              Try again
            </button>
          </div>
        )}
        {report && <ReportFigures report={report} />}

        <div className="flex gap-2 border-t border-line pt-4">
          <button
            type="button"
            onClick={() => void exportCsv()}
            disabled={!report}
            className="flex flex-1 items-center justify-center gap-2 rounded-xl border border-line py-2.5 text-sm font-bold text-accent hover:bg-page disabled:opacity-50"
          >
            <Download size={16} /> Export CSV
          </button>
          <button
            type="button"
            onClick={() => void print()}
            disabled={!report || printing}
            className="flex flex-1 items-center justify-center gap-2 rounded-xl bg-primary py-2.5 text-sm font-bold text-white disabled:opacity-50"
          >
            <Printer size={16} /> {printing ? 'Printing...' : 'Print Report'}
          </button>
        </div>
      </div>
      {report && (
        <PrintArea>
          <DayEndTicket report={report} restaurant={restaurant} />
        </PrintArea>
      )}
    </Modal>
  );
}
