import { X } from 'lucide-react';
import { useNotices } from './notices';

/** The notices in a corner above everything, each closable; screen readers hear them as they come. */
export function NoticeHost() {
  const notices = useNotices((state) => state.notices);
  const dismiss = useNotices((state) => state.dismiss);
  return (
    <div className="pointer-events-none fixed bottom-4 right-4 z-[100] flex w-80 flex-col gap-2" role="status" aria-live="polite">
      {notices.map((notice) => (
        <div
          key={notice.id}
          data-testid="notice"
          className={`pointer-events-auto flex items-start gap-2 rounded-xl border px-4 py-3 text-sm font-semibold shadow-lg ${
            notice.tone === 'success' ? 'border-green-200 bg-green-50 text-success' : 'border-amber-200 bg-amber-50 text-amber-700'
          }`}
        >
          <span className="flex-1 whitespace-pre-line">{notice.text}</span>
          <button type="button" aria-label="Close notice" onClick={() => dismiss(notice.id)} className="opacity-60 hover:opacity-100">
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
