import { errorText } from '../../core/errors';

export interface PrinterMessage {
  type: 'success' | 'error';
  text: string;
}

export interface DetectionOutcome {
  message: PrinterMessage;
  /** The printer to select now, when the detection decides one. */
  select?: string;
}

/** What a finished detection shows, and the printer it selects when it found exactly one and none was chosen. */
export function detectionOutcome(printers: string[], selectedPrinter: string): DetectionOutcome {
  if (!printers.length) {
    return {
      message: {
        type: 'error',
        text: '⚠️ No printers found. Make sure your thermal printer is connected and its driver is installed.',
      },
    };
  }
  const outcome: DetectionOutcome = {
    message: { type: 'success', text: `✅ Found ${printers.length} ${printers.length === 1 ? 'printer' : 'printers'}. Select one below.` },
  };
  if (printers.length === 1 && !selectedPrinter) outcome.select = printers[0];
  return outcome;
}

/** The message of a detection that failed unexpectedly. */
export function detectionFailure(error: unknown): PrinterMessage {
  return { type: 'error', text: `❌ Detection failed: ${errorText(error)}` };
}

/** The message after a printer was saved. */
export function printerSavedMessage(name: string): PrinterMessage {
  return { type: 'success', text: `✅ Printer "${name}" saved! KOT & Bill will now print directly to it.` };
}

/** Where this computer's printers are set up, named for its system (from the web view's user agent). */
export function printerSystemText(userAgent: string = typeof navigator !== 'undefined' ? navigator.userAgent : ''): string {
  if (/Windows/i.test(userAgent)) return 'the printers installed in Windows (Settings → Printers & scanners)';
  if (/Mac OS X|Macintosh/i.test(userAgent)) return 'the printers added in macOS (System Settings → Printers & Scanners)';
  return 'the printers set up in CUPS (the system\'s printer settings, or http://localhost:631)';
}
