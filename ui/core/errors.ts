// The texts shown for a failure, built here and nowhere else.

/** The text of anything thrown: itself when it is a text, else its non-empty `message`, else its text form. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  const message = (error as { message?: unknown } | null | undefined)?.message;
  if (typeof message === 'string' && message) return message;
  return String(error);
}

/** The service's `message` from a failed call, or the screen's own `fallback` text. */
export function errorMessage(error: unknown, fallback: string): string {
  const data = (error as { response?: { data?: unknown } } | null | undefined)?.response?.data;
  const message = (data as { message?: unknown } | null | undefined)?.message;
  if (data && typeof data === 'object' && typeof message === 'string' && message) return message;
  return fallback;
}
