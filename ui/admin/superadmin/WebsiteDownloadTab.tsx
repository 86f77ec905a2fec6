import { useRef, type Dispatch, type SetStateAction } from 'react';
import { Button } from '../../core/ui';
import { defaultInstallerUrl, installerVersionText, type ReleaseForm } from './releaseConfig';
import type { ReleasePublishing } from './useReleasePublishing';

interface WebsiteDownloadTabProps {
  form: ReleaseForm;
  setForm: Dispatch<SetStateAction<ReleaseForm>>;
  publishing: ReleasePublishing;
  webHost: string;
}

/** The installer behind the public website's download button. */
export function WebsiteDownloadTab({ form, setForm, publishing, webHost }: WebsiteDownloadTabProps) {
  const picker = useRef<HTMLInputElement>(null);
  const fallbackUrl = defaultInstallerUrl(webHost);
  return (
    <div className="space-y-4" data-testid="website-tab">
      <div>
        <h3 className="font-bold text-accent">Public Website Landing Page Downloader</h3>
        <p className="text-sm text-secondary">
          {'Upload your compiled '}
          <code>.exe</code>
          {' file here. It automatically updates the download button on the public landing page without modifying any HTML.'}
        </p>
      </div>

      <div className="grid grid-cols-1 gap-3 rounded-2xl bg-page p-4 sm:grid-cols-2">
        <div className="min-w-0">
          <p className="text-xs font-bold text-secondary">Website Executable URL</p>
          <p
            className="truncate text-sm font-semibold text-accent"
            title={form.installerUrl || 'Default canonical release'}
            data-testid="installer-url"
          >
            {form.installerUrl || fallbackUrl}
          </p>
        </div>
        <div>
          <p className="text-xs font-bold text-secondary">Version &amp; File Size</p>
          <p className="text-sm font-semibold text-accent" data-testid="installer-version">
            {installerVersionText(form)}
          </p>
        </div>
      </div>

      <div>
        <p className="text-xs font-bold text-secondary">Upload New Windows .exe Installer</p>
        <div className="mt-1 flex flex-wrap items-center gap-3">
          <input
            ref={picker}
            type="file"
            accept=".exe"
            aria-label="Windows installer file"
            className="hidden"
            disabled={publishing.uploadingInstaller}
            onChange={publishing.uploadInstaller}
          />
          <Button variant="outline" busy={publishing.uploadingInstaller} onClick={() => picker.current?.click()}>
            {publishing.uploadingInstaller ? 'Uploading .exe installer...' : 'Select & Upload .exe File'}
          </Button>
          <span className="text-xs text-secondary">
            {publishing.uploadingInstaller ? 'Saving to server...' : 'Upload compiled Zaykora_0.2.9003.exe'}
          </span>
        </div>
      </div>

      <label className="block text-xs font-bold text-secondary">
        Custom Download URL (Optional Override)
        <input
          type="url"
          placeholder={fallbackUrl}
          value={form.installerUrl}
          onChange={(event) => setForm((current) => ({ ...current, installerUrl: event.target.value }))}
          className="mt-1 w-full rounded-xl border border-line bg-page px-3 py-2.5 text-sm text-accent focus:border-primary focus:outline-none"
        />
      </label>

      <Button className="w-full" busy={publishing.saving} onClick={publishing.save}>
        Save Website Downloader Configuration
      </Button>
    </div>
  );
}
