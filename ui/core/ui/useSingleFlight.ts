import { useCallback, useRef, useState } from 'react';

/**
 * Wraps an async action so a second press while it runs is ignored (buttons pressed twice must not send
 * twice). Answers the guarded action and whether it is running.
 */
export function useSingleFlight<A extends unknown[], R>(
  action: (...args: A) => Promise<R>,
): [(...args: A) => Promise<R | undefined>, boolean] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const guarded = useCallback(
    async (...args: A) => {
      if (running.current) return undefined;
      running.current = true;
      setBusy(true);
      try {
        return await action(...args);
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [action],
  );
  return [guarded, busy];
}
