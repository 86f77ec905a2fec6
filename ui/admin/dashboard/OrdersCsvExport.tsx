import { Download } from 'lucide-react';
import { orderApi } from '../../core/api';
import { isHost, saveCsvFileLocally } from '../../core/bridge';
import { exportDateParams, type CustomRange } from '../../core/dateRules';
import { downloadText } from '../../core/downloadText';
import type { Order, Timeframe } from '../../core/types';
import { useSingleFlight } from '../../core/ui';
import { buildOrdersCsv, ordersCsvFileName } from './ordersCsv';

export interface OrdersExportRequest {
  restaurantId: string;
  timeframe: Timeframe;
  custom: CustomRange;
  isStaff: boolean;
}

/** Fetches the period's orders and saves them as CSV: through the host's save dialog, else as a download. */
export async function exportOrdersCsv(request: OrdersExportRequest, now: Date = new Date()): Promise<void> {
  const timeframe = request.isStaff ? 'today' : request.timeframe;
  try {
    const { data } = await orderApi.findEvery({
      restaurantId: request.restaurantId,
      ...exportDateParams(timeframe, now, request.custom),
    });
    const text = buildOrdersCsv(Array.isArray(data) ? (data as Order[]) : []);
    const fileName = ordersCsvFileName(request.isStaff, now);
    if (isHost) {
      const saved = await saveCsvFileLocally(text, fileName);
      if (saved) alert(request.isStaff ? 'Daily report exported successfully!' : 'CSV Exported successfully!');
    } else {
      downloadText(text, fileName, 'text/csv;charset=utf-8;');
    }
  } catch {
    alert('Export failed');
  }
}

/** The export button; ignores presses while an export runs. */
export function OrdersCsvExport(props: OrdersExportRequest) {
  const [run, running] = useSingleFlight(() => exportOrdersCsv(props));
  return (
    <button
      type="button"
      onClick={() => void run()}
      disabled={running}
      title={props.isStaff ? "Download today's daily analytical report as CSV" : 'Export orders report as CSV'}
      className="flex items-center gap-2 rounded-xl bg-primary px-4 py-2 text-sm font-bold text-white shadow-sm hover:opacity-90 disabled:opacity-60"
    >
      <Download size={16} />
      {props.isStaff ? 'Export Daily CSV' : 'Export CSV'}
    </button>
  );
}
