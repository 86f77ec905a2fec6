import { useState, type Dispatch, type SetStateAction } from 'react';
import { Modal } from '../../core/ui';
import { OtaReleaseTab } from './OtaReleaseTab';
import { publicWebHost } from './publicWebHost';
import type { ReleaseForm } from './releaseConfig';
import { useReleasePublishing } from './useReleasePublishing';
import { WebsiteDownloadTab } from './WebsiteDownloadTab';

type TabKey = 'ota' | 'website';

const TABS: { key: TabKey; label: string; badge: string }[] = [
  { key: 'ota', label: '🚀 In-App OTA Update (.zip & .sig)', badge: 'Old Terminals' },
  { key: 'website', label: '🌐 Website Downloader (.exe)', badge: 'Public Website' },
];

interface ReleaseManagementDialogProps {
  open: boolean;
  onClose: () => void;
  form: ReleaseForm;
  setForm: Dispatch<SetStateAction<ReleaseForm>>;
  /** False until the stored settings are in: the fields stay disabled so nothing typed is overwritten. */
  loaded: boolean;
}

/** "OTA Updates": publishes the update package for terminals and the website's installer. */
export function ReleaseManagementDialog({ open, onClose, form, setForm, loaded }: ReleaseManagementDialogProps) {
  const [tab, setTab] = useState<TabKey>('ota');
  const publishing = useReleasePublishing(form, setForm, onClose);
  const webHost = publicWebHost();
  return (
    <Modal
      open={open}
      onClose={onClose}
      width="max-w-3xl"
      title={
        <span className="block">
          Release Management
          <span className="block text-sm font-normal text-secondary">
            Manage in-app OTA updates for existing users &amp; website installer link
          </span>
        </span>
      }
    >
      <div role="tablist" className="mb-5 flex flex-wrap gap-2 rounded-2xl bg-page p-1">
        {TABS.map(({ key, label, badge }) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={tab === key}
            onClick={() => setTab(key)}
            className={`flex flex-1 items-center justify-center gap-2 rounded-xl px-3 py-2 text-sm font-bold ${
              tab === key ? 'bg-surface text-accent shadow-sm' : 'text-secondary hover:text-accent'
            }`}
          >
            {label}
            <span className="rounded-full bg-primary-light px-2 py-0.5 text-[10px] text-primary">{badge}</span>
          </button>
        ))}
      </div>
      <fieldset disabled={!loaded} aria-busy={!loaded} className="min-w-0">
        {tab === 'ota' ? (
          <OtaReleaseTab form={form} setForm={setForm} publishing={publishing} webHost={webHost} />
        ) : (
          <WebsiteDownloadTab form={form} setForm={setForm} publishing={publishing} webHost={webHost} />
        )}
      </fieldset>
    </Modal>
  );
}
