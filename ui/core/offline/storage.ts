// JSON values in local storage. An absent or unreadable value reads as the given fallback.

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

/** Stores a value as JSON text. */
export function writeJson(key: string, value: unknown): void {
  localStorage.setItem(key, JSON.stringify(value));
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
