import { useMemo, useRef, useState, type ChangeEvent, type DragEvent } from 'react';
import { CheckCircle2, FileSpreadsheet, Upload, X, XCircle } from 'lucide-react';
import { menuApi } from '../../../core/api';
import { isOffline } from '../../../core/isOnline';
import { Button, Modal, Spinner, useSingleFlight } from '../../../core/ui';
import { durably, JournalWriteError, offlineChangeRefused, StorageFullError } from '../../../core/offline';
import { importRowsOffline } from '../menuOffline';
import { EMPTY_MAPPING, guessMapping, type ColumnMapping, type ImportField } from './columnMapping';
import { EMPTY_FILE_MESSAGE, formatKilobytes, readFileText, readImportText, refuseImportFile } from './importFile';
import { convertRows, isValidImportRow } from './importRows';
import { downloadMenuTemplate } from './menuTemplate';
import { rupees } from '../../../core/money';
import { errorMessage } from '../../../core/errors';

export const NO_VALID_ROWS = 'No valid menu items found to import. Make sure Name and Price are mapped correctly.';
const NOT_READABLE = 'The selected file could not be read.';
const IMPORT_FAILED = 'Failed to import items. Please verify file format and try again.';

interface ImportResult {
  success: boolean;
  message: string;
  count: number;
}

interface MenuCsvImportDialogProps {
  open: boolean;
  restaurantId: string;
  onClose: () => void;
  /** Called after a successful import so the menu reloads. */
  onImported: () => void | Promise<void>;
}

const MAPPED_LISTS: { field: ImportField; label: string }[] = [
  { field: 'name', label: 'Item Title / Name *' },
  { field: 'price', label: 'Price *' },
  { field: 'category', label: 'Category *' },
  { field: 'description', label: 'Description (Optional)' },
];

/** Imports a whole menu from a CSV file: choose, map columns, import, result. */
export function MenuCsvImportDialog({ open, restaurantId, onClose, onImported }: MenuCsvImportDialogProps) {
  const [file, setFile] = useState<File | null>(null);
  const [headers, setHeaders] = useState<string[]>([]);
  const [rows, setRows] = useState<string[][]>([]);
  const [mapping, setMapping] = useState<ColumnMapping>(EMPTY_MAPPING);
  const [progress, setProgress] = useState(0);
  const [result, setResult] = useState<ImportResult | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const picker = useRef<HTMLInputElement>(null);

  const converted = useMemo(() => convertRows(headers, rows, mapping), [headers, rows, mapping]);
  const validRows = useMemo(() => converted.filter(isValidImportRow), [converted]);
  const canImport = Boolean(mapping.name && mapping.price && mapping.category);

  const forgetFile = () => {
    setFile(null);
    setHeaders([]);
    setRows([]);
    setMapping(EMPTY_MAPPING);
    if (picker.current) picker.current.value = '';
  };

  const closeAll = () => {
    forgetFile();
    setResult(null);
    setProgress(0);
    onClose();
  };

  const chooseFile = async (chosen: File | undefined) => {
    if (!chosen) return;
    const refusal = refuseImportFile(chosen.name, chosen.size);
    if (refusal) {
      window.alert(refusal);
      return;
    }
    let text: string;
    try {
      text = await readFileText(chosen);
    } catch (error) {
      console.error('Failed to read the CSV file:', error);
      window.alert(NOT_READABLE);
      return;
    }
    const table = readImportText(text);
    if (!table) {
      window.alert(EMPTY_FILE_MESSAGE);
      return;
    }
    setFile(chosen);
    setHeaders(table.headers);
    setRows(table.rows);
    setMapping(guessMapping(table.headers));
  };

  const [runImport, importing] = useSingleFlight(async () => {
    if (validRows.length === 0) {
      window.alert(NO_VALID_ROWS);
      return;
    }
    setProgress(20);
    try {
      if (isOffline()) {
        const count = await durably(() => importRowsOffline(validRows, restaurantId));
        setProgress(100);
        setResult({
          success: true,
          count,
          message: `Offline mode: Successfully queued ${count} items for synchronization!`,
        });
      } else {
        setProgress(50);
        const { data } = await menuApi.bulkCreate({ items: validRows, restaurantId });
        setProgress(100);
        setResult({
          success: true,
          count: data?.count ?? 0,
          message: `Successfully imported ${data?.count} menu items directly into your active catalog!`,
        });
      }
      await onImported();
    } catch (error) {
      console.error('Failed to import menu items:', error);
      if (error instanceof StorageFullError || error instanceof JournalWriteError) {
        setResult({ success: false, count: 0, message: offlineChangeRefused(error) });
        return;
      }
      setResult({ success: false, count: 0, message: errorMessage(error, IMPORT_FAILED) });
    }
  });

  if (!open) return null;

  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragOver(false);
    void chooseFile(event.dataTransfer.files?.[0]);
  };

  return (
    <Modal onClose={closeAll} dismissable={!importing} closeButton={false} label="Import Menu from CSV" width="max-w-3xl">
      <div className="mb-5 flex items-start justify-between gap-4">
        <div>
          <h2 className="text-xl font-bold text-accent">Import Menu from CSV</h2>
          <p className="text-sm text-secondary">Bulk upload your dishes, prices, and categories in seconds</p>
        </div>
        <button
          type="button"
          aria-label="Close"
          disabled={importing}
          onClick={closeAll}
          className="rounded-xl p-1.5 text-secondary hover:bg-page hover:text-accent disabled:opacity-40"
        >
          <X className="h-5 w-5" />
        </button>
      </div>

      {importing ? (
        <div className="flex flex-col items-center gap-3 py-10 text-center" data-testid="import-progress">
          <Spinner className="h-10 w-10 text-primary" />
          <h3 className="text-lg font-bold text-accent">Importing Catalog...</h3>
          <p className="text-sm text-secondary">Generating categories and menu items. Please do not close this window.</p>
          <div className="h-2 w-full max-w-sm overflow-hidden rounded-full bg-page">
            <div className="h-full bg-primary transition-all" style={{ width: `${progress}%` }} />
          </div>
          <p className="text-sm font-semibold text-accent">{progress}% Completed</p>
        </div>
      ) : result ? (
        <div className="flex flex-col items-center gap-3 py-10 text-center" data-testid="import-result">
          {result.success ? (
            <CheckCircle2 className="h-14 w-14 text-success" />
          ) : (
            <XCircle className="h-14 w-14 text-primary" />
          )}
          <h3 className="text-lg font-bold text-accent">
            {result.success ? 'Import Completed Successfully!' : 'Import Failed'}
          </h3>
          <p className="text-sm text-secondary">{result.message}</p>
          <Button onClick={closeAll}>Done & Refresh Menu</Button>
        </div>
      ) : !file ? (
        <div className="flex flex-col gap-4">
          <div
            role="button"
            tabIndex={0}
            data-testid="csv-drop-zone"
            onClick={() => picker.current?.click()}
            onKeyDown={(event) => {
              if (event.key === 'Enter' || event.key === ' ') picker.current?.click();
            }}
            onDragOver={(event) => {
              event.preventDefault();
              setDragOver(true);
            }}
            onDragLeave={() => setDragOver(false)}
            onDrop={onDrop}
            className={`flex cursor-pointer flex-col items-center gap-2 rounded-3xl border-2 border-dashed p-10 text-center transition ${
              dragOver ? 'border-primary bg-primary-light' : 'border-line bg-page hover:border-primary'
            }`}
          >
            <Upload className="h-10 w-10 text-primary" />
            <h3 className="text-lg font-bold text-accent">Drag & Drop CSV File</h3>
            <p className="text-sm text-secondary">
              Or click to select from your local drive. Only standard CSV spreadsheets are supported.
            </p>
            <p className="text-xs text-secondary">Maximum size: 5MB</p>
          </div>
          <input
            ref={picker}
            type="file"
            accept=".csv"
            className="hidden"
            data-testid="csv-file-input"
            onChange={(event: ChangeEvent<HTMLInputElement>) => void chooseFile(event.target.files?.[0])}
          />
          <div className="rounded-2xl border border-line bg-page p-4 text-sm">
            <p className="mb-2 font-bold text-accent">Required CSV Columns:</p>
            <ul className="list-inside list-disc text-secondary">
              <li>
                <strong>Item Name</strong> (used for the item's title)
              </li>
              <li>
                <strong>Price</strong> (numeric value, e.g., 299)
              </li>
              <li>
                <strong>Category</strong> (category will be matched or auto-created)
              </li>
            </ul>
          </div>
          <div className="flex justify-between gap-2">
            <Button variant="outline" icon={<FileSpreadsheet className="h-4 w-4" />} onClick={downloadMenuTemplate}>
              Download Sample Template
            </Button>
            <Button variant="ghost" onClick={closeAll}>
              Cancel
            </Button>
          </div>
        </div>
      ) : (
        <div className="flex flex-col gap-5">
          <div className="flex items-center justify-between gap-3 rounded-2xl border border-line bg-page p-4">
            <div className="flex items-center gap-3">
              <FileSpreadsheet className="h-8 w-8 text-success" />
              <div>
                <div className="font-semibold text-accent">{file.name}</div>
                <div className="text-xs text-secondary" data-testid="csv-file-summary">
                  {formatKilobytes(file.size)} KB • {rows.length} rows found
                </div>
              </div>
            </div>
            <Button variant="outline" onClick={forgetFile}>
              Change File
            </Button>
          </div>

          <section>
            <h3 className="mb-2 font-bold text-accent">Columns Mapping</h3>
            <div className="grid gap-3 sm:grid-cols-2">
              {MAPPED_LISTS.map(({ field, label }) => (
                <label key={field} className="flex flex-col gap-1 text-sm font-semibold text-accent">
                  {label}
                  <select
                    value={mapping[field]}
                    onChange={(event) => setMapping({ ...mapping, [field]: event.target.value })}
                    className="rounded-xl border border-line bg-page px-3 py-2 font-normal outline-none focus:border-primary"
                  >
                    <option value="">-- Choose Column --</option>
                    {headers.map((header, index) => (
                      <option key={`${index}-${header}`} value={header}>
                        {header}
                      </option>
                    ))}
                  </select>
                </label>
              ))}
            </div>
          </section>

          <section>
            <div className="mb-2 flex items-baseline justify-between">
              <h3 className="font-bold text-accent">Catalog Preview</h3>
              <span className="text-xs text-secondary">Showing first 5 rows</span>
            </div>
            <div className="overflow-x-auto rounded-2xl border border-line">
              <table className="w-full text-left text-sm">
                <thead className="bg-page text-xs uppercase text-secondary">
                  <tr>
                    <th className="px-3 py-2">Item</th>
                    <th className="px-3 py-2">Category</th>
                    <th className="px-3 py-2">Price</th>
                    <th className="px-3 py-2">Status</th>
                  </tr>
                </thead>
                <tbody>
                  {converted.slice(0, 5).map((row, index) => (
                    <tr key={index} className="border-t border-line" data-testid="csv-preview-row">
                      <td className="px-3 py-2">
                        <div className="flex items-center gap-2">
                          <span aria-hidden="true">{row.image}</span>
                          <span className={row.name ? 'font-semibold text-accent' : 'font-semibold text-primary'}>
                            {row.name || 'Missing Title'}
                          </span>
                        </div>
                        {row.description && <div className="text-xs text-secondary">{row.description}</div>}
                      </td>
                      <td className="px-3 py-2">{row.category}</td>
                      <td className="px-3 py-2">{rupees(row.price)}</td>
                      <td className="px-3 py-2">{row.isAvailable ? 'Available' : 'Hidden'}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </section>

          <div className="flex justify-end gap-2">
            <Button variant="ghost" onClick={forgetFile}>
              Clear File
            </Button>
            <Button disabled={!canImport} onClick={runImport}>
              Import Catalog ({validRows.length} Items)
            </Button>
          </div>
        </div>
      )}
    </Modal>
  );
}
