import { useCallback, useEffect, useReducer, useRef } from 'react';
import { listenUpdateProgress, triggerHostUpdate } from '../../core/bridge';
import { useSingleFlight } from '../../core/ui';
import { INITIAL_UPDATE_STATE, updateReducer } from './updateState';

/**
 * The update the user asks for in the settings: one host command checks and installs, and its progress
 * events are followed while it runs. The event subscription ends when the run ends, however it ends, and
 * when the panel goes away. (The shell's start-up check is another flow: it only asks, then offers a dialog.)
 */
export function useManualUpdate() {
  const [state, dispatch] = useReducer(updateReducer, INITIAL_UPDATE_STATE);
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

  const [check] = useSingleFlight(
    useCallback(async () => {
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
      }
    }, []),
  );

  const reset = useCallback(() => dispatch({ type: 'reset' }), []);

  return { state, check, reset };
}
