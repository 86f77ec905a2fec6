// The command bridge: the interface's only way to the desktop host's native commands.
// Every export has a fallback so the same interface runs in a plain browser.

export interface PrintJob {
  printerName?: string;
  orderJson?: string;
  restaurantName?: string;
  restaurantAddress?: string;
  restaurantPhone?: string;
  gstNumber?: string;
  gstPercent?: number;
  staffName?: string;
  /** Bills only: the payee address of the bill's UPI QR code. */
  upiId?: string;
  /** Bills only: "PAISA" or "RUPEE"; absent prints today's unrounded figures. */
  roundingMode?: string;
}

/** The day-end report for the receipt printer: the service's answer verbatim and the restaurant's header. */
export interface DayEndReportJob {
  printerName: string;
  reportJson: string;
  restaurantName?: string;
  restaurantAddress?: string;
  restaurantPhone?: string;
  gstNumber?: string;
}

export interface UpdateInfo {
  version: string;
  notes: string | null;
}

export interface UpdateProgress {
  downloaded: number;
  total: number | null;
  percent: number;
}

interface HostBridge {
  core?: { invoke?: (command: string, args?: Record<string, unknown>) => Promise<unknown> };
  event?: {
    listen?: (event: string, handler: (e: { payload: unknown }) => void) => Promise<() => void>;
  };
}

declare global {
  interface Window {
    __HOST__?: HostBridge;
    __host_ipc__?: unknown;
    __HOST_INTERNALS__?: unknown;
  }
}

const PRINTER_KEY = 'zk_selected_printer';
const BROWSER_VERSION = '0.2.7';

export const isHost: boolean =
  typeof window !== 'undefined' &&
  (window.__HOST__ !== undefined || window.__host_ipc__ !== undefined || window.__HOST_INTERNALS__ !== undefined);

async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!isHost) throw new Error('Not running in Host environment');
  const call = window.__HOST__?.core?.invoke;
  if (typeof call !== 'function') throw new Error('Host IPC interface not found');
  return (await call(command, args)) as T;
}

// Copies the defined fields of a job into the host's snake_case record.
function toPrintArgs(job: PrintJob): Record<string, unknown> {
  const pairs: [keyof PrintJob, string][] = [
    ['printerName', 'printer_name'],
    ['orderJson', 'order_json'],
    ['restaurantName', 'restaurant_name'],
    ['restaurantAddress', 'restaurant_address'],
    ['restaurantPhone', 'restaurant_phone'],
    ['gstNumber', 'gst_number'],
    ['gstPercent', 'gst_percent'],
    ['staffName', 'staff_name'],
    ['upiId', 'upi_id'],
    ['roundingMode', 'rounding_mode'],
  ];
  const args: Record<string, unknown> = {};
  for (const [from, to] of pairs) {
    if (job[from] !== undefined) args[to] = job[from];
  }
  return args;
}

export async function getAppVersion(): Promise<string> {
  if (!isHost) return BROWSER_VERSION;
  try {
    return await invoke<string>('get_app_version');
  } catch {
    return BROWSER_VERSION;
  }
}

export async function listLocalPrinters(): Promise<string[]> {
  if (!isHost) return [];
  try {
    return await invoke<string[]>('list_local_printers');
  } catch (error) {
    console.error('list_local_printers failed:', error);
    return [];
  }
}

export async function printKOTLocal(job: PrintJob): Promise<string> {
  if (!isHost) throw new Error('Not running as desktop app');
  return invoke<string>('print_kot_local', { args: toPrintArgs(job) });
}

export async function printBillLocal(job: PrintJob): Promise<string> {
  if (!isHost) throw new Error('Not running as desktop app');
  return invoke<string>('print_bill_local', { args: toPrintArgs(job) });
}

export async function printDayEndReportLocal(job: DayEndReportJob): Promise<string | null> {
  if (!isHost) throw new Error('Not running as desktop app');
  const args: Record<string, unknown> = { printer_name: job.printerName, report_json: job.reportJson };
  const optional: [keyof DayEndReportJob, string][] = [
    ['restaurantName', 'restaurant_name'],
    ['restaurantAddress', 'restaurant_address'],
    ['restaurantPhone', 'restaurant_phone'],
    ['gstNumber', 'gst_number'],
  ];
  for (const [from, to] of optional) {
    if (job[from] !== undefined) args[to] = job[from];
  }
  return invoke<string | null>('print_day_end_report', { args });
}

export async function logOrderLocally(order: unknown, folder: string | null | undefined): Promise<string | null> {
  if (!isHost || !folder) return null;
  try {
    return await invoke<string>('save_order_locally', { orderJson: JSON.stringify(order), targetDir: folder });
  } catch (error) {
    console.error('Failed to log order locally via Host:', error);
    return null;
  }
}

export async function saveCsvFileLocally(content: string, name: string): Promise<boolean> {
  if (!isHost) return false;
  try {
    return await invoke<boolean>('save_csv_file', { content, defaultName: name });
  } catch (error) {
    console.error('Failed to save CSV file via Host:', error);
    return false;
  }
}

export async function selectLocalDirectory(): Promise<string | null> {
  if (!isHost) return null;
  try {
    return await invoke<string | null>('select_directory');
  } catch (error) {
    console.error('Failed to select directory via Host:', error);
    return null;
  }
}

export async function checkHostUpdateAvailable(): Promise<UpdateInfo | null> {
  if (!isHost) return null;
  try {
    return await invoke<UpdateInfo | null>('check_update_available');
  } catch (error) {
    console.error('Failed to check for update availability via Host:', error);
    return null;
  }
}

export async function triggerHostUpdate(): Promise<boolean> {
  if (!isHost) return false;
  return invoke<boolean>('check_for_updates');
}

/** True when the host keeps the offline journal (inside the host only). */
export const hasOfflineJournal: boolean = isHost;

/** Replaces a journal document; resolves once the host has it on disk, rejects with the host's error text. */
export async function writeOfflineJournal(key: string, value: string): Promise<void> {
  await invoke<null>('offline_journal_write', { key, value });
}

/** The journal document stored under key, or null when there is none. */
export async function readOfflineJournal(key: string): Promise<string | null> {
  return invoke<string | null>('offline_journal_read', { key });
}

const noop = () => {};

export async function listenUpdateProgress(handler: (progress: UpdateProgress) => void): Promise<() => void> {
  const listen = isHost ? window.__HOST__?.event?.listen : undefined;
  if (typeof listen !== 'function') return noop;
  try {
    return await listen('update-progress', (event) => handler(event.payload as UpdateProgress));
  } catch (error) {
    console.warn('Host event listener unpermitted or restricted:', error);
    return noop;
  }
}

export function getSavedPrinterName(): string {
  return localStorage.getItem(PRINTER_KEY) ?? '';
}

export function saveLocalPrinterName(name: string): void {
  localStorage.setItem(PRINTER_KEY, name);
}
