// JSON values in local storage. An absent or unreadable value reads as the given fallback. Writes made
// inside `atomically` are undone together when one of them fails, so a full storage never leaves an
// order half-written (queued but not stored, or stored but not queued).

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
let journal: Map<string, string | null> | null = null;

/** Stores a value as JSON text; throws StorageFullError when the storage refuses it. */
export function writeJson(key: string, value: unknown): void {
  const text = JSON.stringify(value);
  if (journal && !journal.has(key)) journal.set(key, localStorage.getItem(key));
  try {
    localStorage.setItem(key, text);
  } catch (error) {
    throw new StorageFullError(key, error);
  }
  if (Array.isArray(value)) rememberArray(key, text, value);
}

/**
 * Runs `work`; when it throws, every key it wrote gets its earlier value back before the error goes on.
 * Nested calls join the outer block.
 */
export function atomically<T>(work: () => T): T {
  if (journal) return work();
  journal = new Map();
  const written = journal;
  try {
    return work();
  } catch (error) {
    // Removing first frees the space the old values need: they all fitted before.
    for (const key of written.keys()) localStorage.removeItem(key);
    for (const [key, old] of written) if (old !== null) localStorage.setItem(key, old);
    throw error;
  } finally {
    journal = null;
  }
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
