import { useRef, useState, type ChangeEvent, type Dispatch, type SetStateAction } from 'react';
import { api, systemSettingsApi } from '../../core/api';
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

/** The service's `error` text of a failed upload, else the error's message. */
function uploadFailure(error: unknown): string {
  const data = (error as { response?: { data?: { error?: unknown } } })?.response?.data;
  if (data && typeof data === 'object' && data.error) return String(data.error);
  return error instanceof Error ? error.message : String(error);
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
  const [saving, setSaving] = useState(false);
  const [uploadingPackage, setUploadingPackage] = useState(false);
  const [uploadingInstaller, setUploadingInstaller] = useState(false);
  const [diagnosing, setDiagnosing] = useState(false);
  const [diagnosis, setDiagnosis] = useState<DiagnosisResult | null>(null);
  const running = useRef(new Set<string>());

  // Runs `task` unless the same job is already running.
  const once = async (job: string, setFlag: (on: boolean) => void, task: () => Promise<void>) => {
    if (running.current.has(job)) return;
    running.current.add(job);
    setFlag(true);
    try {
      await task();
    } finally {
      running.current.delete(job);
      setFlag(false);
    }
  };

  const upload = (kind: UploadKind, setFlag: (on: boolean) => void) => async (event: ChangeEvent<HTMLInputElement>) => {
    const picker = event.target;
    const file = picker.files?.[0];
    if (!file) return;
    if (!hasExtension(file.name, kind.extension)) {
      alert(kind.wrongType);
      picker.value = '';
      return;
    }
    await once(kind.extension, setFlag, async () => {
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
    });
  };

  const save = () =>
    once('save', setSaving, async () => {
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

  const diagnose = () =>
    once('diagnose', setDiagnosing, async () => {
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
    uploadPackage: upload(PACKAGE, setUploadingPackage),
    uploadInstaller: upload(INSTALLER, setUploadingInstaller),
    save,
    diagnose,
  };
}

export type ReleasePublishing = ReturnType<typeof useReleasePublishing>;
