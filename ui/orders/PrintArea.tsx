// Holds the ticket that the web view prints: off screen while on screen, alone on the 80 mm page in print.
import { useLayoutEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { fitPageToTicket } from './printPage';

export function PrintArea({ children }: { children: ReactNode }) {
  // Keeps the page length in step with the ticket, also for prints not started by our buttons.
  useLayoutEffect(() => {
    fitPageToTicket();
  });
  return createPortal(
    <div className="zk-print-area" aria-hidden="true" data-testid="print-area">
      {children}
    </div>,
    document.body,
  );
}
