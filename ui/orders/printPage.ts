// The web view's own printing on an 80 mm page of automatic length.
import './printPage.css';

const PAGE_STYLE_ID = 'zk-print-page-size';
const MM_PER_CSS_PX = 25.4 / 96;

/** The @page rule for a ticket of this height: 80 mm wide, as long as the ticket, without margins. */
export function pageRule(ticketHeightPx: number): string {
  const lengthMm = Math.max(20, Math.ceil(ticketHeightPx * MM_PER_CSS_PX) + 2);
  return `@page { size: 80mm ${lengthMm}mm; margin: 0; }`;
}

/** Sizes the print page to the ticket now in the print area (browsers have no "auto" page length). */
export function fitPageToTicket(): void {
  const area = document.querySelector<HTMLElement>('.zk-print-area');
  const height = area?.getBoundingClientRect().height ?? 0;
  let style = document.getElementById(PAGE_STYLE_ID) as HTMLStyleElement | null;
  if (!style) {
    style = document.createElement('style');
    style.id = PAGE_STYLE_ID;
    document.head.appendChild(style);
  }
  style.textContent = pageRule(height);
}

/** Opens the web view's print dialog on the ticket of the print area. */
export function printThroughWebView(): void {
  fitPageToTicket();
  window.print();
}

/** Waits `delayMs` so the ticket is drawn in the print area first, then opens the print dialog. */
export async function printThroughWebViewAfter(delayMs: number): Promise<void> {
  await new Promise<void>((resolve) => setTimeout(resolve, delayMs));
  printThroughWebView();
}
