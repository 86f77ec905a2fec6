import { useEffect, useState } from 'react';
import { systemSettingsApi } from '../../core/api';
import { EMPTY_RELEASE_FORM, releaseFormFromSettings, type ReleaseForm } from './releaseConfig';

/** The fields of the two system dialogs, loaded from the stored system settings when the explorer opens. */
export function useSystemSettingsForm() {
  const [supportNumber, setSupportNumber] = useState('');
  const [release, setRelease] = useState<ReleaseForm>(EMPTY_RELEASE_FORM);
  useEffect(() => {
    let live = true;
    systemSettingsApi
      .getSettings()
      .then(({ data }) => {
        if (!live) return;
        if (data?.supportNumber) setSupportNumber(data.supportNumber);
        setRelease(releaseFormFromSettings(data?.updaterConfig, data?.downloadExeConfig));
      })
      .catch((error) => console.error('Failed to fetch system settings', error));
    return () => {
      live = false;
    };
  }, []);
  return { supportNumber, setSupportNumber, release, setRelease };
}
