// How the replay treats the service's refusal of one queued change, per kind of entry: a pure function of
// the entry's kind and history and of the answer, so every rule is one row of a table of cases.
import type { SyncEntryType } from '../types';

/** What becomes of the entry. */
export type Verdict =
  /** Its purpose is met (or can never be): taken off the queue. */
  | { action: 'done' }
  /** The order was deleted on purpose: every queued change of it goes. */
  | { action: 'drop-order' }
  /** Another terminal changed the order: merged onto its version and sent again now. */
  | { action: 'merge' }
  /** Merged onto the newest version, but the table is busy: sent again in the next pass. */
  | { action: 'merge-later' }
  /** Kept for a person under "Needs attention", with why. */
  | { action: 'park'; reason: string }
  /** Not answered, or not now (a session that ended, the service failing): the pass ends, the entry stays. */
  | { action: 'retry-later' };

export interface Refusal {
  type: SyncEntryType;
  /** Sent before this try (its answer lost): the service may hold it. */
  sentBefore: boolean;
  /** Has the version it was made on (an order change queued since revisions exist). */
  hasBase: boolean;
  /** HTTP status; undefined when no answer came. */
  status: number | undefined;
  /** The answer's `code` (409 answers about an order). */
  code?: string;
  /** A conflict answer carried the order's current version. */
  carriesOrder?: boolean;
  /** The failure text (text body, else `error`, else `message`). */
  text: string;
  /** The service's own sentence (`message`, else the failure text). */
  message: string;
  /** How often this entry was merged in this pass already. */
  merges: number;
}

/** How often one entry is merged onto a newer version and sent again within a pass. */
export const MAX_MERGES = 3;

export const REASON = {
  waitsForEarlier: 'Waits for an earlier change of this order that needs attention.',
  paidElsewhere: 'This order was already paid on another terminal.',
  notAllowed: (text: string) => `Not allowed for the signed-in user${text ? `: ${text}` : '.'}`,
  refused: (status: number | undefined, text: string) => text || `Refused by the service (${status ?? 'no answer'}).`,
  needsTable: 'The table of this order was deleted. Move the order to another table.',
} as const;

const CREATES: ReadonlySet<SyncEntryType> = new Set(['CREATE_TABLE', 'CREATE_CATEGORY', 'CREATE_MENU_ITEM', 'CREATE_COUPON']);
const REMOVALS: ReadonlySet<SyncEntryType> = new Set(['DELETE_TABLE', 'DELETE_CATEGORY', 'DELETE_MENU_ITEM', 'DELETE_COUPON', 'DELETE_ORDER']);
const ORDER_KINDS: ReadonlySet<SyncEntryType> = new Set(['CREATE_ORDER', 'COMPLETE_PAYMENT', 'DELETE_ORDER', 'MARK_KOT_PRINTED']);
const CONSTRAINT_MARKERS = /dup_entry|duplicate|foreign key|constraint/i;

/** True for failures that can never succeed: a 4xx other than 401/403, or a 500 naming a constraint. */
export function isPermanentFailure(status: number | undefined, text: string): boolean {
  if (status === undefined) return false;
  if (status >= 400 && status <= 499) return status !== 401 && status !== 403;
  return status === 500 && CONSTRAINT_MARKERS.test(text);
}

/** The verdict on a refused (or unanswered) send of one entry. */
export function classifyRefusal(r: Refusal): Verdict {
  if (r.code === 'ORDER_GONE' || (REMOVALS.has(r.type) && r.status === 404)) {
    return ORDER_KINDS.has(r.type) ? { action: 'drop-order' } : { action: 'done' };
  }
  // The earlier send made it: the record exists under this terminal's id.
  if (r.sentBefore && CREATES.has(r.type) && r.status === 409 && /duplicate/i.test(r.message)) return { action: 'done' };
  if (r.type === 'MARK_KOT_PRINTED' && r.status === 404) return { action: 'done' };
  if (r.code === 'REVISION_CONFLICT' && r.carriesOrder && r.type === 'CREATE_ORDER') {
    return r.merges < MAX_MERGES ? { action: 'merge' } : { action: 'merge-later' };
  }
  if (r.code === 'ORDER_CLOSED') return { action: 'park', reason: REASON.paidElsewhere };
  // A create without a base (re-queued from the offline order store) whose order the service already holds.
  const legacyDuplicate = r.type === 'CREATE_ORDER' && !r.hasBase && r.status === 409 && /duplicate/i.test(r.text);
  if (legacyDuplicate) return { action: 'done' };
  if (r.status === 403) return { action: 'park', reason: REASON.notAllowed(r.message) };
  // A payment whose bill moved (AMOUNT_MISMATCH) parks with the service's sentence, like any refusal.
  if (isPermanentFailure(r.status, r.text)) return { action: 'park', reason: REASON.refused(r.status, r.message) };
  return { action: 'retry-later' };
}
