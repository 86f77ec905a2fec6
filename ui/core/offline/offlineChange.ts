// Offline changes made on the management screens: saved all-or-nothing and, inside the terminal, on its disk
// before the screen shows them as done.
import { JournalWriteError } from './journal';
import { durably, StorageFullError } from './storage';

/** The alert shown when the terminal cannot keep an offline change. */
export const offlineChangeRefused = (error: Error) =>
  `Could not save this change on the terminal: ${error.message}. Nothing was changed.`;

/**
 * Runs an offline change durably. Answers `{ value }` once it is kept, or null after telling the user why it
 * could not be kept (nothing changed then, and the screen keeps its inputs); other failures go on.
 */
export async function saveOfflineChange<T>(change: () => T): Promise<{ value: T } | null> {
  try {
    return { value: await durably(change) };
  } catch (error) {
    if (!(error instanceof StorageFullError || error instanceof JournalWriteError)) throw error;
    window.alert(offlineChangeRefused(error));
    return null;
  }
}
