// One replay pass over the sync queue: oldest first, client ids remapped to service ids by text
// replacement, permanent failures discarded, the first transient failure ends the pass.
import type { AxiosError } from 'axios';
import { couponApi, menuApi, orderApi, tableApi } from '../api';
import { isOffline } from '../isOnline';
import type { SyncQueueEntry } from '../types';
import { notifyOrdersSynced } from './events';
import { removeOfflineOrders } from './offlineOrders';
import { readQueue, writeQueue } from './queue';
import { refreshPendingCount, useSyncStatus } from './syncStatus';

type Payload = SyncQueueEntry['payload'];
type Call = (payload: Payload) => Promise<{ data?: unknown }>;

const idOf = (payload: Payload) => String(payload.id);

/** The service call that replays each entry type. */
const REPLAY_CALLS: Record<string, Call> = {
  CREATE_TABLE: (p) => tableApi.create(p as never),
  DELETE_TABLE: (p) => tableApi.remove(idOf(p)),
  CREATE_ORDER: (p) => orderApi.create(p as never),
  COMPLETE_PAYMENT: (p) =>
    orderApi.completePayment(idOf(p), { paymentMethod: (p.paymentMethod as string) || 'CASH' }),
  CREATE_CATEGORY: (p) => menuApi.createCategory(p as never),
  DELETE_CATEGORY: (p) => menuApi.deleteCategory(idOf(p)),
  CREATE_MENU_ITEM: (p) => menuApi.createItem(p as never),
  UPDATE_MENU_ITEM: (p) => menuApi.updateItem(idOf(p), p as never),
  DELETE_MENU_ITEM: (p) => menuApi.deleteItem(idOf(p)),
  CREATE_COUPON: (p) => couponApi.create(p as never),
  DELETE_COUPON: (p) => couponApi.remove(idOf(p)),
  DELETE_ORDER: (p) => orderApi.remove(idOf(p)),
  MARK_KOT_PRINTED: (p) => orderApi.markKOTPrinted(idOf(p)),
};

/** Entry types whose replay ends the order's life in the offline order store. */
const CLOSES_OFFLINE_ORDER = new Set(['COMPLETE_PAYMENT', 'DELETE_ORDER']);

/** The payload with every client id of `idMap` replaced by its service id, anywhere in its JSON text. */
export function remapPayload(payload: Payload, idMap: Map<string, string>): Payload {
  let text = JSON.stringify(payload);
  let replaced = false;
  for (const [clientId, serviceId] of idMap) {
    if (clientId && text.includes(clientId)) {
      text = text.split(clientId).join(serviceId);
      replaced = true;
    }
  }
  return replaced ? (JSON.parse(text) as Payload) : payload;
}

/** The error text of a failed call: a text body, else its `error`, else its `message`, else "". */
export function failureText(error: unknown): string {
  const body = (error as AxiosError)?.response?.data as unknown;
  if (typeof body === 'string') return body;
  if (body && typeof body === 'object') {
    const { error: err, message } = body as { error?: unknown; message?: unknown };
    if (err !== undefined && err !== null && err !== '') return typeof err === 'string' ? err : JSON.stringify(err);
    if (message !== undefined && message !== null && message !== '')
      return typeof message === 'string' ? message : JSON.stringify(message);
  }
  return '';
}

const CONSTRAINT_MARKERS = /dup_entry|duplicate|foreign key|constraint/i;

/** True for failures that can never succeed: a 4xx other than 401/403, or a 500 naming a constraint. */
export function isPermanentFailure(status: number | undefined, text: string): boolean {
  if (status === undefined) return false;
  if (status >= 400 && status <= 499) return status !== 401 && status !== 403;
  return status === 500 && CONSTRAINT_MARKERS.test(text);
}

/** Takes one entry off the stored queue by re-reading it, so entries added meanwhile stay. */
function takeOff(entry: SyncQueueEntry): void {
  const queue = readQueue();
  const at = queue.findIndex((stored) => stored.id === entry.id);
  if (at >= 0) {
    queue.splice(at, 1);
    writeQueue(queue);
  }
  refreshPendingCount();
}

function cleanOfflineOrders(stored: Payload, sent: Payload): void {
  try {
    removeOfflineOrders(stored.id as string | undefined, sent.id as string | undefined);
  } catch (error) {
    console.error('Clean orders queue error:', error);
  }
}

let passRunning = false;

/** Runs one replay pass unless one is running, the queue is empty or the terminal is offline. */
export async function replay(): Promise<void> {
  if (passRunning) return;
  const queue = readQueue();
  if (queue.length === 0 || isOffline()) return;
  passRunning = true;
  useSyncStatus.setState({ running: true });
  const idMap = new Map<string, string>();
  let takenOff = 0;
  try {
    for (const entry of queue) {
      const call = REPLAY_CALLS[entry.type];
      if (!call) {
        takeOff(entry);
        takenOff++;
        continue;
      }
      const stored = entry.payload ?? {};
      const sent = remapPayload(stored, idMap);
      try {
        const response = await call(sent);
        const answerId = (response?.data as { id?: unknown } | null | undefined)?.id;
        if (answerId !== undefined && answerId !== null && sent.id !== undefined && sent.id !== null && String(answerId) !== String(sent.id)) {
          idMap.set(String(sent.id), String(answerId));
        }
        if (CLOSES_OFFLINE_ORDER.has(entry.type)) cleanOfflineOrders(stored, sent);
        takeOff(entry);
        takenOff++;
      } catch (error) {
        console.error('Sync error for item:', entry, error);
        const status = (error as AxiosError)?.response?.status;
        const text = failureText(error);
        if (!isPermanentFailure(status, text)) break;
        console.warn(
          'Permanent error detected. Skipping and discarding this invalid item to unblock the queue:',
          entry,
          text,
        );
        takeOff(entry);
        takenOff++;
      }
    }
    if (takenOff > 0) notifyOrdersSynced();
  } catch (error) {
    console.error('Failed to sync offline queue:', error);
  } finally {
    passRunning = false;
    useSyncStatus.setState({ running: false });
  }
}

/** True while a replay pass runs. */
export function isReplayRunning(): boolean {
  return passRunning;
}
