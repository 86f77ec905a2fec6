// Handing an order to the host's monthly order log, from whichever screen placed or completed it.
import { isHost, logOrderLocally } from '../core/bridge';

/** Hands an order to the host's monthly log when a folder is set; a failure is only logged, never shown. */
export async function logLocally(order: unknown, folder: string | null | undefined): Promise<void> {
  if (!folder) return;
  const saved = await logOrderLocally(order, folder);
  if (saved === null && isHost) console.error('Failed to log order locally:', (order as { id?: unknown } | null)?.id);
}
