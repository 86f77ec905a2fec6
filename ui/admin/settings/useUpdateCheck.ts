import { useCallback, useEffect, useReducer, useRef } from 'react';
import { listenUpdateProgress, triggerHostUpdate } from '../../core/bridge';
import { INITIAL_UPDATE_STATE, updateReducer } from './updateState';

/**
 * Runs the host's update check and install, following its progress events while it runs. The event
 * subscription ends when the check ends, however it ends, and when the panel goes away.
 */
export function useUpdateCheck() {
  const [state, dispatch] = useReducer(updateReducer, INITIAL_UPDATE_STATE);
  const running = useRef(false);
  const unlisten = useRef<(() => void) | null>(null);
  const mounted = useRef(true);

  const stopListening = () => {
    unlisten.current?.();
    unlisten.current = null;
  };

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      stopListening();
    };
  }, []);

  const check = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    dispatch({ type: 'start' });
    try {
      stopListening();
      unlisten.current = await listenUpdateProgress((progress) => {
        if (mounted.current) dispatch({ type: 'progress', progress });
      });
      const installed = await triggerHostUpdate();
      stopListening();
      if (mounted.current) dispatch({ type: 'finished', installed });
    } catch (error) {
      stopListening();
      if (mounted.current) dispatch({ type: 'failed', error });
    } finally {
      running.current = false;
    }
  }, []);

  const reset = useCallback(() => dispatch({ type: 'reset' }), []);

  return { state, check, reset };
}
