// A UPI payment QR code drawn as SVG: one dark square per module, a four-module quiet zone.
import { useMemo } from 'react';
import QRCode from 'qrcode';

const QUIET_ZONE = 4;

/** The SVG path of the dark modules of the code holding `text` (error correction M, as the printed bill). */
export function qrPath(text: string): { size: number; path: string } {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: 'M' });
  const parts: string[] = [];
  for (let row = 0; row < modules.size; row++) {
    for (let col = 0; col < modules.size; col++) {
      if (modules.data[row * modules.size + col]) parts.push(`M${col + QUIET_ZONE} ${row + QUIET_ZONE}h1v1h-1z`);
    }
  }
  return { size: modules.size + 2 * QUIET_ZONE, path: parts.join('') };
}

export function UpiQrCode({ uri, pixels = 176 }: { uri: string; pixels?: number }) {
  const { size, path } = useMemo(() => qrPath(uri), [uri]);
  return (
    <svg
      role="img"
      aria-label="UPI payment QR code"
      data-testid="upi-qr"
      data-upi-uri={uri}
      width={pixels}
      height={pixels}
      viewBox={`0 0 ${size} ${size}`}
      shapeRendering="crispEdges"
      className="mx-auto"
    >
      <rect width={size} height={size} fill="#fff" />
      <path d={path} fill="#000" />
    </svg>
  );
}
