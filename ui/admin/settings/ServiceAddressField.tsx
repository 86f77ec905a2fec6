import { useState, type FormEvent } from 'react';
import { currentServiceAddress, defaultServiceAddress, saveServiceAddress, usesChosenAddress } from '../../core/serviceAddress';
import { useSingleFlight } from '../../core/ui';
import { fieldClass, labelClass } from './SectionBand';

/** Where this terminal finds the cloud service; kept by the host, the build's address when left empty. */
export function ServiceAddressField() {
  const [typed, setTyped] = useState(() => (usesChosenAddress() ? currentServiceAddress() : ''));
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);
  const [save, saving] = useSingleFlight(async () => {
    try {
      const inUse = await saveServiceAddress(typed);
      setMessage({ text: `This terminal now uses ${inUse}.`, failed: false });
    } catch (failure) {
      setMessage({ text: failure instanceof Error ? failure.message : String(failure), failed: true });
    }
  });
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    void save();
  };

  return (
    <form onSubmit={submit}>
      <label htmlFor="service-address" className={labelClass}>
        Service Address
      </label>
      <div className="flex gap-2">
        <input
          id="service-address"
          className={fieldClass}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          placeholder={defaultServiceAddress()}
        />
        <button
          type="submit"
          disabled={saving}
          className="shrink-0 rounded-xl bg-accent px-4 py-2 text-sm font-bold text-white disabled:opacity-60"
        >
          Save Address
        </button>
      </div>
      <p className="mt-2 text-xs text-secondary">Empty: the address this terminal was built with ({defaultServiceAddress()}).</p>
      {message && (
        <p role={message.failed ? 'alert' : 'status'} className={`mt-2 text-sm font-semibold ${message.failed ? 'text-primary' : 'text-success'}`}>
          {message.text}
        </p>
      )}
    </form>
  );
}
