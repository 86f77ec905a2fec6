// Test helper: a queue entry as it would be read back from storage, of any kind and with any payload
// (the stored queue is data; fixtures name only the fields a case is about).
import type { SyncQueueEntry } from '../types';

export function storedEntry(
  id: string,
  type: string,
  payload: Record<string, unknown>,
  extra: Partial<Omit<SyncQueueEntry, 'id' | 'type' | 'payload'>> & { timestamp?: string } = {},
): SyncQueueEntry {
  return JSON.parse(JSON.stringify({ id, type, payload, timestamp: '2025-01-01T00:00:00.000Z', ...extra }));
}
