import { parseCsv, splitHeaderAndRows, type CsvTable } from './parseCsv';

export const MAX_IMPORT_BYTES = 5 * 1024 * 1024;
export const NOT_CSV_MESSAGE = 'Please select a valid CSV file.';
export const TOO_LARGE_MESSAGE = 'The selected file is larger than 5MB. Please choose a smaller CSV file.';
export const EMPTY_FILE_MESSAGE = 'The uploaded CSV file is empty.';

/** Why a chosen file is refused before reading it, or null when it may be read. The ".csv" test keeps case. */
export function refuseImportFile(name: string, size: number): string | null {
  if (!name.endsWith('.csv')) return NOT_CSV_MESSAGE;
  if (size > MAX_IMPORT_BYTES) return TOO_LARGE_MESSAGE;
  return null;
}

/** Headers and data rows of the file's text, or null when the text holds no rows at all. */
export function readImportText(text: string): CsvTable | null {
  const all = parseCsv(text);
  if (all.length === 0) return null;
  return splitHeaderAndRows(all);
}

/** "n.n" kilobytes, as shown beside the file name. */
export function formatKilobytes(bytes: number): string {
  return (bytes / 1024).toFixed(1);
}

/** Reads a chosen file as UTF-8 text (a leading byte-order mark is dropped by the decoder). */
export function readFileText(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file, 'utf-8');
  });
}
