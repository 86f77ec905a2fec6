import { FolderOpen } from 'lucide-react';
import { isHost, selectLocalDirectory } from '../../core/bridge';
import { usePOSStore } from '../../core/store';
import { useSingleFlight } from '../../core/ui';
import { SectionBand, fieldClass } from './SectionBand';
import { ServiceAddressField } from './ServiceAddressField';
import { UpdatePanel } from './UpdatePanel';
import { logFolderText } from './logFolderText';

function OrdersFolder() {
  const folder = usePOSStore((state) => state.localOrdersPath);
  const setFolder = usePOSStore((state) => state.setLocalOrdersPath);
  const [browse, browsing] = useSingleFlight(async () => {
    const path = await selectLocalDirectory();
    if (path) {
      setFolder(path);
      alert(`Success! Selected local storage directory: ${path}`);
    }
  });

  return (
    <div>
      <p className="mb-2 text-xs font-bold uppercase tracking-wide text-secondary">Orders Storage Folder</p>
      <div className="flex gap-2">
        <input
          readOnly
          aria-label="Orders Storage Folder"
          className={`${fieldClass} bg-page`}
          value={folder ?? ''}
          placeholder="No folder selected. Please select a storage path..."
        />
        <button
          type="button"
          onClick={browse}
          disabled={browsing}
          className="flex shrink-0 items-center gap-2 rounded-xl bg-accent px-4 py-2 text-sm font-bold text-white disabled:opacity-60"
        >
          <FolderOpen size={16} /> Browse Folder
        </button>
      </div>
      {folder && (
        <p className="mt-2 text-xs text-secondary" data-testid="log-folder">
          📁 Logs will be saved to: {logFolderText(folder)}
        </p>
      )}
    </div>
  );
}

/** The terminal's own settings: the order-log folder and software updates, inside the desktop host only. */
export function TerminalSection() {
  const role = usePOSStore((state) => state.user?.role);
  return (
    <section className="rounded-3xl border border-line bg-white shadow-sm">
      <SectionBand title="Local Terminal Config" subtitle="Configure offline logging and storage settings" />
      <div className="space-y-6 p-6">
        {!isHost ? (
          <p className="rounded-2xl bg-amber-50 p-4 text-sm font-semibold text-amber-700">
            ⚠️ Local logging settings are only available when running on the Desktop App.
          </p>
        ) : (
          <>
            <p className="flex items-center gap-2 text-sm font-bold text-success">
              <span className="h-2.5 w-2.5 animate-pulse rounded-full bg-green-500" />
              Desktop App Integration Active
            </p>
            <div>
              <h3 className="font-bold text-accent">Automatic Local Order Storage</h3>
              <p className="text-sm text-secondary">
                Whenever an order is completed, the terminal will automatically log the details and append it to a
                monthly CSV report inside the chosen folder.
              </p>
            </div>
            <OrdersFolder />
            {role !== 'STAFF' && (
              <div className="border-t border-line pt-6">
                <h3 className="font-bold text-accent">Cloud Service</h3>
                <p className="mb-3 text-sm text-secondary">
                  The address of the service this terminal signs in to and sends its orders to.
                </p>
                <ServiceAddressField />
              </div>
            )}
            <div className="border-t border-line pt-6">
              <h3 className="font-bold text-accent">Software Updates</h3>
              <p className="mb-3 text-sm text-secondary">
                Instantly query and deploy the latest system software updates for the Zaykora Desktop Terminal.
              </p>
              <UpdatePanel />
            </div>
          </>
        )}
      </div>
    </section>
  );
}
