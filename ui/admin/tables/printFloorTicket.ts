// Prints the floor ticket through the web view's own print dialog, on the POS screen's 80 mm print page.
import { printThroughWebView } from '../../pos/printPage';

export const PRINT_DELAY_MS = 150;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Waits for the ticket to redraw in its print mode, then opens the print dialog until it returns. */
export async function printFloorTicket(): Promise<void> {
  await wait(PRINT_DELAY_MS);
  printThroughWebView();
}
