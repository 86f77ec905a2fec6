// JSON values in local storage. An absent or unreadable value reads as the given fallback. Writes made
// inside `atomically` are undone together when one of them fails, so a full storage never leaves an
// order half-written (queued but not stored, or stored but not queued). Inside the host the offline
// documents are written through the journal as well; `durably` waits until they are on disk.
import { notifyOfflineChange } from './events';
import { currentSeq, isJournaled, journalSettled, journalWrite, JournalWriteError, nextSeq } from './journal';

/** A write refused because local storage is full; `cause` is the browser's own error. */
export class StorageFullError extends Error {
  constructor(readonly key: string, readonly cause: unknown) {
    super(`the terminal's storage is full (${describe(cause)})`);
    this.name = 'StorageFullError';
  }
}

function describe(error: unknown): string {
  if (error instanceof Error) return error.name && error.name !== 'Error' ? error.name : error.message;
  return String(error);
}

/** Parses the JSON stored under key; `fallback` when absent or not valid JSON. */
export function readJson<T>(key: string, fallback: T): T {
  const text = localStorage.getItem(key);
  if (text === null) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch (error) {
    console.error(`Unreadable JSON under "${key}":`, error);
    return fallback;
  }
}

// The last parse of each array key: the queue and the order store are read many times per replayed
// change, and parsing a day's queue each time made a pass quadratic. Entries are shared between reads
// and frozen, so a change must build a new entry (as every writer does) rather than edit one.
const parsedArrays = new Map<string, { text: string; value: readonly unknown[] }>();

/** Reads a JSON array; anything that is not an array reads as empty. The array is the caller's own. */
export function readJsonArray<T>(key: string): T[] {
  const text = localStorage.getItem(key);
  if (text === null) return [];
  const known = parsedArrays.get(key);
  if (known && known.text === text) return known.value.slice() as T[];
  const value = readJson<unknown>(key, []);
  if (!Array.isArray(value)) return [];
  return rememberArray(key, text, value).slice() as T[];
}

function rememberArray(key: string, text: string, value: readonly unknown[]): readonly unknown[] {
  const copy = value.slice();
  for (const element of copy) if (element && typeof element === 'object') Object.freeze(element);
  parsedArrays.set(key, { text, value: copy });
  return copy;
}

// Values as they were before the first write of the running `atomically` block, per key.
let undoLog: Map<string, string | null> | null = null;

/** Stores a value as JSON text; throws StorageFullError when the storage refuses it. */
export function writeJson(key: string, value: unknown): void {
  writeText(key, JSON.stringify(value), value);
}

// The JSON text of each element of an offline document, by identity. A change of the queue or the order
// store replaces one or two of its elements; serializing all the others again made every write cost the
// whole document. Elements are deep-frozen when their text is taken, so the text cannot go stale.
const elementTexts = new WeakMap<object, string>();

function elementText(element: unknown): string {
  if (!element || typeof element !== 'object') return JSON.stringify(element) ?? 'null';
  let text = elementTexts.get(element);
  if (text === undefined) {
    text = JSON.stringify(element) ?? 'null';
    deepFreeze(element);
    elementTexts.set(element, text);
  }
  return text;
}

/** The JSON text an element of an offline document was last written as, when known (it cannot go stale). */
export function writtenText(element: object): string | undefined {
  return elementTexts.get(element);
}

function deepFreeze(value: object): void {
  Object.freeze(value);
  for (const inner of Object.values(value)) if (inner && typeof inner === 'object' && !Object.isFrozen(inner)) deepFreeze(inner);
}

/**
 * Stores an array whose elements are never changed once written (each change builds a new element): the
 * same text as writeJson, made from the elements' remembered texts. Elements become frozen.
 */
export function writeJsonArray(key: string, elements: readonly unknown[]): void {
  // Appending (not join) lets the engine link the pieces instead of copying them into a new flat text.
  let text = '[';
  for (let i = 0; i < elements.length; i++) text += (i > 0 ? ',' : '') + elementText(elements[i]);
  writeText(key, `${text}]`, elements);
}

function writeText(key: string, text: string, value: unknown): void {
  if (undoLog && !undoLog.has(key)) undoLog.set(key, localStorage.getItem(key));
  let seq = 0;
  try {
    localStorage.setItem(key, text);
    if (isJournaled(key)) seq = nextSeq(key);
  } catch (error) {
    throw new StorageFullError(key, error);
  }
  if (seq > 0) journalWrite(key, seq, text).catch(logJournalFailure);
  if (Array.isArray(value)) rememberArray(key, text, value);
}

// A write nobody waits for (a replay's bookkeeping, say); one that someone waits for is refused there.
function logJournalFailure(error: unknown): void {
  console.error('Offline journal write failed:', error);
}

/** Puts a key's earlier text back (null: removes it); a journaled key is journaled again, newer. */
function restore(key: string, old: string | null): void {
  if (old === null) localStorage.removeItem(key);
  else localStorage.setItem(key, old);
  if (isJournaled(key)) {
    try {
      journalWrite(key, nextSeq(key), old).catch(logJournalFailure);
    } catch (error) {
      logJournalFailure(error);
    }
  }
}

/**
 * Runs `work`; when it throws, every key it wrote gets its earlier value back before the error goes on.
 * Nested calls join the outer block.
 */
export function atomically<T>(work: () => T): T {
  return atomicallyLogged(work).result;
}

function atomicallyLogged<T>(work: () => T): { result: T; written: Map<string, string | null> } {
  if (undoLog) return { result: work(), written: new Map() };
  undoLog = new Map();
  const written = undoLog;
  try {
    return { result: work(), written };
  } catch (error) {
    // Removing first frees the space the old values need: they all fitted before.
    for (const key of written.keys()) localStorage.removeItem(key);
    for (const [key, old] of written) restore(key, old);
    throw error;
  } finally {
    undoLog = null;
  }
}

/**
 * `atomically`, then waits until the journaled documents it wrote are on the terminal's disk (inside the
 * host; at once in a browser). Call it where the user is told next that the change is saved. When the
 * journal refuses, every key it wrote gets its earlier value back (unless a later change was made on top)
 * and JournalWriteError goes on.
 */
export async function durably<T>(work: () => T): Promise<T> {
  const { result, written } = atomicallyLogged(work);
  const journaled = [...written.keys()].filter(isJournaled);
  if (journaled.length === 0) return result;
  const seqs = new Map(journaled.map((key) => [key, currentSeq(key)]));
  try {
    await journalSettled(journaled);
  } catch (error) {
    for (const [key, old] of written) {
      if (!isJournaled(key) || currentSeq(key) === seqs.get(key)) restore(key, old);
    }
    notifyOfflineChange();  // the shell recounts the queue it was shown
    throw error instanceof JournalWriteError ? error : new JournalWriteError(journaled[0], error);
  }
  return result;
}

/** Parses the JSON array under key; absent reads as empty; throws when the text is not a JSON array. */
export function readJsonArrayStrict<T>(key: string): T[] {
  const text = localStorage.getItem(key);
  if (text === null) return [];
  const value = JSON.parse(text) as unknown;
  if (value === null) return [];
  if (!Array.isArray(value)) throw new Error(`"${key}" does not hold a list`);
  return value as T[];
}
