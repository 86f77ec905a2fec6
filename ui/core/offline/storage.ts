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

/** Reads a JSON array; anything that is not an array reads as empty. */
export function readJsonArray<T>(key: string): T[] {
  const value = readJson<unknown>(key, []);
  return Array.isArray(value) ? (value as T[]) : [];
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
