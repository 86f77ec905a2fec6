import type { FormEvent } from 'react';
import { Ticket } from 'lucide-react';
import { Modal } from '../../core/ui';

interface CouponFormDialogProps {
  open: boolean;
  codeText: string;
  discountText: string;
  formError: string | null;
  creating: boolean;
  onCode: (text: string) => void;
  onDiscount: (text: string) => void;
  onClose: () => void;
  onCreate: () => void;
}

/** "Create Discount Coupon": the inputs stay as typed when the dialog is closed and reopened. */
export function CouponFormDialog(props: CouponFormDialogProps) {
  const { open, codeText, discountText, formError, creating } = props;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onCreate();
  };
  const title = (
    <span className="flex items-center gap-2">
      <Ticket className="h-5 w-5 text-primary" />
      Create Discount Coupon
    </span>
  );
  return (
    <Modal open={open} onClose={props.onClose} title={title} width="max-w-md">
      {formError && (
        <div role="alert" className="mb-4 rounded-xl border border-primary/30 bg-primary-light p-3 text-sm text-primary">
          {formError}
        </div>
      )}
      <form onSubmit={submit} className="flex flex-col gap-4">
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Coupon Code
          <input
            required
            type="text"
            value={codeText}
            onChange={(event) => props.onCode(event.target.value.toUpperCase())}
            placeholder="e.g. SAVE20, FESTIVE30"
            className="rounded-xl border border-line bg-page px-3 py-2.5 font-mono font-normal uppercase outline-none focus:border-primary"
          />
        </label>
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Discount Percentage
          <span className="relative">
            <input
              required
              type="number"
              min={1}
              max={100}
              step={1}
              value={discountText}
              onChange={(event) => props.onDiscount(event.target.value)}
              placeholder="e.g. 20"
              className="w-full rounded-xl border border-line bg-page px-3 py-2.5 pr-8 font-normal outline-none focus:border-primary"
            />
            <span className="pointer-events-none absolute right-3 top-1/2 -translate-y-1/2 text-secondary">%</span>
          </span>
        </label>
        <div className="flex justify-end gap-2">
          <button
            type="button"
            onClick={props.onClose}
            className="rounded-xl px-4 py-2.5 text-sm font-semibold text-secondary hover:bg-page hover:text-accent"
          >
            Cancel
          </button>
          <button
            type="submit"
            disabled={creating}
            className="rounded-xl bg-primary px-5 py-2.5 text-sm font-semibold text-white hover:bg-primary/90 disabled:opacity-60"
          >
            {creating ? 'Creating...' : 'Create'}
          </button>
        </div>
      </form>
    </Modal>
  );
}
