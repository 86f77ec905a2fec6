// Whose the offline queue and "Needs attention" are: the restaurant (and user) of the session that queued
// each change. Another restaurant's session neither replays nor sees them.
import { usePOSStore } from '../store';
import type { SyncQueueEntry } from '../types';

export interface Owner {
  restaurantId: string;
  userId?: string;
}

/** The signed-in session's restaurant and user, or null when nobody (or a user of no restaurant) is signed in. */
export function sessionOwner(): Owner | null {
  const user = usePOSStore.getState().user;
  const restaurantId = user?.restaurantId;
  if (!restaurantId) return null;
  return user?.id ? { restaurantId, userId: String(user.id) } : { restaurantId };
}

/** The restaurant a change belongs to: its owner's, else the restaurant its payload names. */
export function restaurantOfEntry(entry: SyncQueueEntry): string | undefined {
  if (entry.owner?.restaurantId) return entry.owner.restaurantId;
  const named = (entry.payload as { restaurantId?: unknown } | undefined)?.restaurantId;
  return typeof named === 'string' && named ? named : undefined;
}

/**
 * True when the session may replay, see or discard the change: it was queued before changes had owners,
 * or the session's restaurant is its owner's.
 */
export function belongsToSession(entry: SyncQueueEntry, owner: Owner | null = sessionOwner()): boolean {
  if (!entry.owner?.restaurantId) return true;
  return owner?.restaurantId === entry.owner.restaurantId;
}
