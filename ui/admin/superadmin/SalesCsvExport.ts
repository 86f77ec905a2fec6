import { orderApi } from '../../core/api';
import { isHost, saveCsvFileLocally } from '../../core/bridge';
import type { Order } from '../../core/types';
import { downloadText } from '../../core/downloadText';
import type { DateRange } from './exportDates';
import { buildSalesCsv } from './salesCsv';

export interface SalesExportRequest {
  restaurantId: string;
  range: DateRange;
  fileName: string;
  /** The alert when the period holds no orders. */
  emptyMessage: string;
}

/**
 * A venue's orders of a date range as CSV: saved through the host's save dialog, or downloaded in a browser.
 * Every outcome ends in an alert except a cancelled save dialog.
 */
export async function SalesCsvExport({ restaurantId, range, fileName, emptyMessage }: SalesExportRequest): Promise<void> {
  try {
    const { data } = await orderApi.findEvery({ restaurantId, startDate: range.start, endDate: range.end });
    const orders = Array.isArray(data) ? (data as Order[]) : [];
    if (orders.length === 0) {
      alert(emptyMessage);
      return;
    }
    const text = buildSalesCsv(orders);
    if (isHost) {
      if (await saveCsvFileLocally(text, fileName)) alert('CSV Exported successfully!');
    } else {
      downloadText(text, fileName, 'text/csv;charset=utf-8;');
    }
  } catch (error) {
    console.error('Sales export failed:', error);
    alert('Failed to export data');
  }
}
