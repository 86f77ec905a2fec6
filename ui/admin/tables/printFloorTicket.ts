// Prints the floor ticket through the browser's own print dialog on the 80 mm page of floorPrint.css.
import './floorPrint.css';

export const PRINT_DELAY_MS = 150;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Waits for the ticket to redraw in its print mode, then opens the print dialog until it returns. */
export async function printFloorTicket(): Promise<void> {
  await wait(PRINT_DELAY_MS);
  document.body.classList.add('zk-print-floor');
  try {
    window.print();
  } finally {
    document.body.classList.remove('zk-print-floor');
  }
}
