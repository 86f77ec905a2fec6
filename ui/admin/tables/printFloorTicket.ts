// Prints the floor ticket through the web view's own print dialog, on the POS screen's 80 mm print page.
import { printThroughWebViewAfter } from '../../pos/printPage';

export const PRINT_DELAY_MS = 150;

/** Waits for the ticket to redraw in its print mode, then opens the print dialog until it returns. */
export async function printFloorTicket(): Promise<void> {
  await printThroughWebViewAfter(PRINT_DELAY_MS);
}
