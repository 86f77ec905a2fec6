// The offline journal. Inside the host the web view's local storage loses what was written a fraction of
// a second before a crash, so the offline documents (queue, offline orders, changes waiting for a person)
// are also written through the host to the terminal's disk. Local storage stays a mirror the screens read.
// Every write of a document gets a sequence number, kept in both places; at start the newer copy wins.
// In a plain browser there is no journal: nothing here does anything.
import { hasOfflineJournal, readOfflineJournal, writeOfflineJournal } from '../bridge';
import { ATTENTION_KEY, OFFLINE_ORDERS_KEY, SYNC_QUEUE_KEY } from '../storageKeys';

/** The documents whose loss loses a waiter's work. */
export const JOURNALED_KEYS: readonly string[] = [SYNC_QUEUE_KEY, OFFLINE_ORDERS_KEY, ATTENTION_KEY];
/** Local storage: the sequence number of each journaled document's mirror, as {key: number}. */
export const JOURNAL_SEQ_KEY = 'offline_journal_seq';

/** The host's side of the journal. */
export interface JournalPort {
  read(key: string): Promise<string | null>;
  write(key: string, value: string): Promise<void>;
}

/** A journal write the host refused; the operation it was for did not happen. */
export class JournalWriteError extends Error {
  constructor(readonly key: string, readonly cause: unknown) {
    super(`the terminal could not save it to its disk (${cause instanceof Error ? cause.message : String(cause)})`);
    this.name = 'JournalWriteError';
  }
}

let port: JournalPort | null = hasOfflineJournal ? { read: readOfflineJournal, write: writeOfflineJournal } : null;

// Last sequence number given out, per key; on disk, per key; the newest text waiting to be written.
const issued = new Map<string, number>();
const durable = new Map<string, number>();
const waiting = new Map<string, { seq: number; text: string | null }>();
// A key's writes go to the host one at a time, in order; different keys' writes go together, so a change
// that writes two documents waits for one round trip through a busy page, not two.
const chains = new Map<string, Promise<unknown>>();
const lastWrite = new Map<string, Promise<void>>();

/** Replaces the host side (tests); null turns the journal off. Forgets every sequence number. */
export function setJournalPort(next: JournalPort | null): void {
  port = next;
  issued.clear();
  durable.clear();
  waiting.clear();
  lastWrite.clear();
  chains.clear();
  restoring = null;
}

/** True inside the host: the offline documents are journaled. */
export function journalActive(): boolean {
  return port !== null;
}

let restoring: Promise<void> | null = null;

/** restoreFromJournal, run once per page however often it is asked for. */
export function restoreFromJournalOnce(): Promise<void> {
  restoring ??= restoreFromJournal();
  return restoring;
}

/** True when the key's writes go through the journal. */
export function isJournaled(key: string): boolean {
  return port !== null && JOURNALED_KEYS.includes(key);
}

function readLocalSeqs(): Record<string, number> {
  try {
    const value = JSON.parse(localStorage.getItem(JOURNAL_SEQ_KEY) ?? '{}') as unknown;
    return value && typeof value === 'object' ? (value as Record<string, number>) : {};
  } catch {
    return {};
  }
}

function localSeq(key: string): number {
  const seq = readLocalSeqs()[key];
  return typeof seq === 'number' && Number.isFinite(seq) ? seq : 0;
}

/** The number the next write of `key` gets, stored with the mirror (throws when local storage is full). */
export function nextSeq(key: string): number {
  const seq = Math.max(issued.get(key) ?? 0, localSeq(key)) + 1;
  localStorage.setItem(JOURNAL_SEQ_KEY, JSON.stringify({ ...readLocalSeqs(), [key]: seq }));
  issued.set(key, seq);
  return seq;
}

/** The sequence number of the key's latest write (0: none yet). */
export function currentSeq(key: string): number {
  return issued.get(key) ?? localSeq(key);
}

// One journal document: the sequence number and the JSON text of the value (null: no value).
function documentOf(seq: number, text: string | null): string {
  return `{"seq":${seq},"value":${text ?? 'null'}}`;
}

async function writeWaiting(key: string): Promise<void> {
  const next = waiting.get(key);
  if (!next || !port) return;  // written by an earlier turn of the key's chain, or the journal was turned off
  if ((durable.get(key) ?? 0) >= next.seq) return;
  waiting.delete(key);
  try {
    await port.write(key, documentOf(next.seq, next.text));
  } catch (error) {
    throw new JournalWriteError(key, error);
  }
  durable.set(key, Math.max(durable.get(key) ?? 0, next.seq));
}

/**
 * Sends the key's text (already in local storage under `seq`) to the journal. The answer settles once that
 * text, or a newer one, is on disk, or rejects with JournalWriteError.
 */
export function journalWrite(key: string, seq: number, text: string | null): Promise<void> {
  waiting.set(key, { seq, text });
  const chain = chains.get(key) ?? Promise.resolve();
  const done = chain.then(() => writeWaiting(key));
  chains.set(key, done.catch(() => undefined));
  lastWrite.set(key, done);
  return done;
}

/** Settles once every write of these keys made so far is on disk; rejects with the first failure. */
export async function journalSettled(keys: Iterable<string>): Promise<void> {
  const writes = [...new Set(keys)].map((key) => lastWrite.get(key)).filter((write): write is Promise<void> => !!write);
  await Promise.all(writes);
}

interface JournalDocument {
  seq: number;
  value: unknown;
}

function parseDocument(text: string | null): JournalDocument | null {
  if (text === null) return null;
  try {
    const document = JSON.parse(text) as JournalDocument;
    return typeof document?.seq === 'number' ? document : null;
  } catch (error) {
    console.error('Unreadable offline journal document:', error);
    return null;
  }
}

/**
 * At start, before anything reads the offline documents: for each journaled key the newer of the journal
 * and local storage wins. A journal copy replaces the mirror; a newer mirror (written, never confirmed to
 * be on disk) is written to the journal. Failures are logged and leave local storage as it is.
 */
export async function restoreFromJournal(): Promise<void> {
  const host = port;
  if (!host) return;
  const seqs = readLocalSeqs();
  for (const key of JOURNALED_KEYS) {
    let document: JournalDocument | null;
    try {
      document = parseDocument(await host.read(key));
    } catch (error) {
      console.error(`Could not read the offline journal for "${key}":`, error);
      continue;
    }
    const mirror = localSeq(key);
    if (document && document.seq > mirror) {
      if (document.value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, JSON.stringify(document.value));
      seqs[key] = document.seq;
      localStorage.setItem(JOURNAL_SEQ_KEY, JSON.stringify(seqs));
      issued.set(key, document.seq);
      durable.set(key, document.seq);
    } else {
      if (document) durable.set(key, document.seq);
      issued.set(key, Math.max(mirror, document?.seq ?? 0));
      const text = localStorage.getItem(key);
      if (!document || mirror > document.seq) {
        if (text === null && !document) continue;
        journalWrite(key, nextSeq(key), text).catch((error) => console.error(`Could not write the offline journal for "${key}":`, error));
      }
    }
  }
}
