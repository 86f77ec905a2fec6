import { CheckCircle2, Loader2, Printer, Save, Search } from 'lucide-react';
import { useState } from 'react';
import { getSavedPrinterName, isHost, listLocalPrinters, saveLocalPrinterName } from '../../core/bridge';
import { useSingleFlight } from '../../core/ui';
import {
  detectionFailure,
  detectionOutcome,
  printerSavedMessage,
  type PrinterMessage,
  printerSystemText,
} from './printerDetection';
import { SectionBand } from './SectionBand';

const stepClass = 'mb-2 text-xs font-bold uppercase tracking-wide text-secondary';

/** Finds the PC's printers, lets the user pick one and stores it as the terminal's receipt printer. */
export function PrinterSection() {
  const [selectedPrinter, setSelectedPrinter] = useState(getSavedPrinterName);
  const [printers, setPrinters] = useState<string[]>([]);
  const [message, setMessage] = useState<PrinterMessage | null>(null);

  const [detect, detecting] = useSingleFlight(async () => {
    setMessage(null);
    try {
      const found = await listLocalPrinters();
      setPrinters(found);
      const outcome = detectionOutcome(found, selectedPrinter);
      if (outcome.select) setSelectedPrinter(outcome.select);
      setMessage(outcome.message);
    } catch (error) {
      setMessage(detectionFailure(error));
    }
  });

  const choose = (name: string) => {
    setSelectedPrinter(name);
    setMessage(null);
  };

  const save = () => {
    saveLocalPrinterName(selectedPrinter);
    setMessage(printerSavedMessage(selectedPrinter));
  };

  return (
    <section className="rounded-3xl border border-line bg-white shadow-sm">
      <SectionBand
        title="Thermal Printer Setup"
        subtitle="Auto-detect & select your local printer — prints directly, no internet needed"
      />
      <div className="space-y-6 p-6">
        {selectedPrinter && (
          <div className="flex items-center gap-3 rounded-2xl bg-green-50 p-4" data-testid="active-printer">
            <span className="h-2.5 w-2.5 animate-pulse rounded-full bg-green-500" />
            <div>
              <p className="text-xs font-bold uppercase tracking-wide text-success">Active Printer</p>
              <p className="font-bold text-accent">{selectedPrinter}</p>
            </div>
          </div>
        )}

        <div>
          <p className={stepClass}>Step 1 — Detect Connected Printers</p>
          <button
            type="button"
            onClick={() => void detect()}
            disabled={detecting || !isHost}
            className="flex items-center gap-2 rounded-xl bg-accent px-4 py-2.5 text-sm font-bold text-white disabled:opacity-50"
          >
            {detecting ? (
              <>
                <Loader2 className="animate-spin" size={16} /> Scanning...
              </>
            ) : (
              <>
                <Search size={16} /> Auto-Detect Printers
              </>
            )}
          </button>
          {!isHost && (
            <p className="mt-2 text-xs font-semibold text-amber-700">⚠️ Auto-detect only works in the Desktop (Host) app.</p>
          )}
        </div>

        {printers.length > 0 && (
          <div>
            <p className={stepClass}>Step 2 — Choose Your Printer</p>
            <div className="space-y-2" role="radiogroup" aria-label="Printers">
              {printers.map((name) => {
                const selected = name === selectedPrinter;
                return (
                  <button
                    key={name}
                    type="button"
                    role="radio"
                    aria-checked={selected}
                    onClick={() => choose(name)}
                    className={`flex w-full items-center gap-3 rounded-xl border px-4 py-3 text-left text-sm ${
                      selected ? 'border-primary bg-primary-light' : 'border-line bg-white hover:bg-page'
                    }`}
                  >
                    <span
                      className={`flex h-4 w-4 items-center justify-center rounded-full border-2 ${
                        selected ? 'border-primary' : 'border-line'
                      }`}
                    >
                      {selected && <span className="h-2 w-2 rounded-full bg-primary" />}
                    </span>
                    <Printer size={16} className="text-secondary" />
                    <span className="flex-1 font-semibold text-accent">{name}</span>
                    {selected && (
                      <span className="flex items-center gap-1 rounded-full bg-primary px-2 py-0.5 text-xs font-bold text-white">
                        <CheckCircle2 size={12} /> Selected
                      </span>
                    )}
                  </button>
                );
              })}
            </div>
          </div>
        )}

        {selectedPrinter && (
          <div>
            <p className={stepClass}>Step 3 — Save &amp; Confirm</p>
            <button
              type="button"
              onClick={save}
              className="flex items-center gap-2 rounded-xl bg-primary px-4 py-2.5 text-sm font-bold text-white"
            >
              <Save size={16} /> Save Printer
            </button>
          </div>
        )}

        {message && (
          <p
            role="status"
            data-testid="printer-message"
            className={`rounded-xl p-3 text-sm font-semibold ${
              message.type === 'success' ? 'bg-green-50 text-success' : 'bg-red-50 text-red-700'
            }`}
          >
            {message.text}
          </p>
        )}

        <div className="rounded-2xl bg-page p-4 text-sm text-secondary">
          <p className="mb-1 font-bold text-accent">💡 How it works</p>
          <p>
            The Desktop app prints <b>directly</b> to your thermal printer — no internet or backend server needed. It
            lists {printerSystemText()}. Plug in your USB/WiFi printer, add it there, click<b> Auto-Detect</b>, pick it
            from the list, and save. After that, <b>Print KOT</b> and <b>Print Bill</b> print at once.
          </p>
        </div>
      </div>
    </section>
  );
}
