import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { systemSettingsApi } from '../../core/api';
import { EMPTY_RELEASE_FORM, releaseFormFromSettings, type ReleaseForm } from './releaseConfig';

/**
 * The fields of the two system dialogs, loaded from the stored system settings when the explorer opens.
 * `loaded` turns true once the answer (or its failure) is in; a field edited before then keeps the edit.
 */
export function useSystemSettingsForm() {
  const [supportNumber, setSupportNumberState] = useState('');
  const [release, setReleaseState] = useState<ReleaseForm>(EMPTY_RELEASE_FORM);
  const [loaded, setLoaded] = useState(false);
  const edited = useRef({ supportNumber: false, release: false });

  const setSupportNumber = useCallback((value: string) => {
    edited.current.supportNumber = true;
    setSupportNumberState(value);
  }, []);
  const setRelease: Dispatch<SetStateAction<ReleaseForm>> = useCallback((value) => {
    edited.current.release = true;
    setReleaseState(value);
  }, []);

  useEffect(() => {
    let live = true;
    systemSettingsApi
      .getSettings()
      .then(({ data }) => {
        if (!live) return;
        if (data?.supportNumber && !edited.current.supportNumber) setSupportNumberState(data.supportNumber);
        if (!edited.current.release) setReleaseState(releaseFormFromSettings(data?.updaterConfig, data?.downloadExeConfig));
      })
      .catch((error) => console.error('Failed to fetch system settings', error))
      .finally(() => {
        if (live) setLoaded(true);
      });
    return () => {
      live = false;
    };
  }, []);
  return { supportNumber, setSupportNumber, release, setRelease, loaded };
}
