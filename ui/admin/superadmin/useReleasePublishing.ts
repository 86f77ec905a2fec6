import { useState, type ChangeEvent, type Dispatch, type SetStateAction } from 'react';
import { api, systemSettingsApi } from '../../core/api';
import { errorText } from '../../core/errors';
import { useSingleFlight } from '../../core/ui';
import { runOtaDiagnosis, type DiagnosisResult } from './otaDiagnosis';
import { publicWebHost } from './publicWebHost';
import {
  buildDownloadExeConfig,
  buildUpdaterConfig,
  hasExtension,
  withUploadedInstaller,
  withUploadedPackage,
  type ReleaseForm,
  type UploadAnswer,
} from './releaseConfig';

/** The service's `error` text of a failed upload, else the error's own text. */
function uploadFailure(error: unknown): string {
  const data = (error as { response?: { data?: { error?: unknown } } })?.response?.data;
  if (data && typeof data === 'object' && data.error) return String(data.error);
  return errorText(error);
}

interface UploadKind {
  extension: string;
  wrongType: string;
  apply: (form: ReleaseForm, answer: UploadAnswer) => ReleaseForm;
  done: (url: string) => string;
  failed: string;
}

const PACKAGE: UploadKind = {
  extension: '.zip',
  wrongType: 'Please upload a valid .zip file.',
  apply: withUploadedPackage,
  done: (url) => `Update ZIP package uploaded successfully!\nOTA URL set to: ${url}`,
  failed: 'Failed to upload zip: ',
};

const INSTALLER: UploadKind = {
  extension: '.exe',
  wrongType: 'Please select a valid Windows executable (.exe) installer file.',
  apply: withUploadedInstaller,
  done: (url) => `Desktop Application (.exe) uploaded successfully!\nWebsite download link updated automatically to:\n${url}`,
  failed: 'Failed to upload executable: ',
};

/** Uploads, saving and the endpoint diagnosis of the release dialog, each guarded against a second press. */
export function useReleasePublishing(
  form: ReleaseForm,
  setForm: Dispatch<SetStateAction<ReleaseForm>>,
  onSaved: () => void,
) {
  const [diagnosis, setDiagnosis] = useState<DiagnosisResult | null>(null);

  // Checks the chosen file, then sends it; a file chosen while the same kind still uploads is ignored.
  const upload = (kind: UploadKind, send: (file: File, picker: HTMLInputElement) => Promise<void>) => async (
    event: ChangeEvent<HTMLInputElement>,
  ) => {
    const picker = event.target;
    const file = picker.files?.[0];
    if (!file) return;
    if (!hasExtension(file.name, kind.extension)) {
      alert(kind.wrongType);
      picker.value = '';
      return;
    }
    await send(file, picker);
  };

  const sendUpload = (kind: UploadKind) => async (file: File, picker: HTMLInputElement) => {
    try {
      const send = (replace: boolean) => {
        const body = new FormData();
        body.append('file', file);
        if (replace) body.append('replace', 'true');
        return systemSettingsApi.uploadUpdaterFile(body);
      };
      let answer;
      try {
        answer = await send(false);
      } catch (error) {
        // A release of that name is published already: replaced only when the super-administrator says so.
        if ((error as { response?: { status?: number } })?.response?.status !== 409) throw error;
        if (!window.confirm(`A file named ${file.name} is already published. Replace it?`)) return;
        answer = await send(true);
      }
      const { data } = answer;
      if (data?.url) {
        setForm((current) => kind.apply(current, data));
        alert(kind.done(data.url));
      } else {
        alert('File upload completed, but no URL was returned.');
      }
    } catch (error) {
      console.error('Upload failed', error);
      alert(kind.failed + uploadFailure(error));
    } finally {
      // The same file can be chosen again.
      picker.value = '';
    }
  };
  const [sendPackage, uploadingPackage] = useSingleFlight(sendUpload(PACKAGE));
  const [sendInstaller, uploadingInstaller] = useSingleFlight(sendUpload(INSTALLER));

  const [save, saving] = useSingleFlight(async () => {
    try {
      await systemSettingsApi.updateSettings({
        updaterConfig: buildUpdaterConfig(form),
        downloadExeConfig: buildDownloadExeConfig(form, publicWebHost(), new Date()),
      });
    } catch (error) {
      console.error('Failed to update configuration', error);
      alert('Failed to update configuration.');
      return;
    }
    alert('Updater and Website Download configuration saved successfully! Landing page & terminals are updated.');
    onSaved();
  });

  const [diagnose, diagnosing] = useSingleFlight(async () => {
    setDiagnosis(
      await runOtaDiagnosis(form.packageUrl.trim(), {
        getSettings: () => systemSettingsApi.getSettings(),
        checkEndpoint: () => api.get('/updater/check/windows-x86_64/0.0.0'),
        head: async (url) => (await fetch(url, { method: 'HEAD', cache: 'no-store' })).status,
      }),
    );
  });

  return {
    saving,
    uploadingPackage,
    uploadingInstaller,
    diagnosing,
    diagnosis,
    uploadPackage: upload(PACKAGE, sendPackage),
    uploadInstaller: upload(INSTALLER, sendInstaller),
    save,
    diagnose,
  };
}

export type ReleasePublishing = ReturnType<typeof useReleasePublishing>;
