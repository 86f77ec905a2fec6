// The cloud service address a terminal talks to. The build's address is the default; an administrator can point
// a terminal at another one, which the host keeps in its profile folder so it outlives the web view's storage.
import { isAxiosError } from 'axios';
import { api, resolveApiBaseUrl } from './api';
import { isHost, readOfflineJournal, writeOfflineJournal } from './bridge';

/** The host document holding the chosen address ("" or absent: the build's address). */
export const SERVICE_ADDRESS_KEY = 'service_address';

export interface HostDocuments {
  read: (key: string) => Promise<string | null>;
  write: (key: string, value: string) => Promise<void>;
}

const hostDocuments: HostDocuments | null = isHost ? { read: readOfflineJournal, write: writeOfflineJournal } : null;

const LOOPBACK = /^(localhost|127(\.\d{1,3}){3}|\[::1\])$/i;

export type AddressCheck = { ok: true; address: string } | { ok: false; reason: string };

/**
 * An address as typed, checked: http(s) with a host, HTTPS unless the host is this machine (the bearer token and
 * passwords travel over it), no credentials, query or fragment. Answers it without a trailing "/".
 */
export function checkServiceAddress(text: string): AddressCheck {
  const typed = text.trim();
  let url: URL;
  try {
    url = new URL(typed);
  } catch {
    return { ok: false, reason: 'Service address must be a full address such as https://pos.example.in/api' };
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:')
    return { ok: false, reason: 'Service address must start with https://' };
  if (url.protocol === 'http:' && !LOOPBACK.test(url.hostname))
    return { ok: false, reason: 'Service address must use https:// unless the service runs on this computer' };
  if (url.username || url.password || url.search || url.hash)
    return { ok: false, reason: 'Service address must not hold a user name, password, query or fragment' };
  return { ok: true, address: `${url.origin}${url.pathname}`.replace(/\/+$/, '') };
}

/** The build's address (or "/api" on the serving origin in a browser). */
export const defaultServiceAddress = (): string => resolveApiBaseUrl();

/** The address in use, absolute ("/api" in a browser reads as this origin's "/api"). */
export function currentServiceAddress(): string {
  const base = api.defaults.baseURL ?? defaultServiceAddress();
  if (base.startsWith('/') && typeof window !== 'undefined') return `${window.location.origin}${base}`;
  return base;
}

/** Whether the address in use is the administrator's choice rather than the build's. */
export const usesChosenAddress = (): boolean => (api.defaults.baseURL ?? '') !== defaultServiceAddress();

function apply(address: string): void {
  api.defaults.baseURL = address || defaultServiceAddress();
}

/** Puts the stored address in use; a missing, unreadable or no longer valid one leaves the build's address. */
export async function restoreServiceAddress(documents: HostDocuments | null = hostDocuments): Promise<void> {
  if (!documents) return;
  try {
    const stored = (await documents.read(SERVICE_ADDRESS_KEY)) ?? '';
    const checked = stored ? checkServiceAddress(stored) : null;
    if (checked?.ok) apply(checked.address);
    else if (checked) console.error('Stored service address ignored:', checked.reason);
  } catch (failure) {
    console.error('Could not read the stored service address:', failure);
  }
}

/**
 * Stores and uses `text` ("" goes back to the build's address). Rejects with the rule when the address is not
 * acceptable, or with the host's error when it could not be stored; the address in use changes only once stored.
 */
export async function saveServiceAddress(text: string, documents: HostDocuments | null = hostDocuments): Promise<string> {
  if (!documents) throw new Error('The service address can be changed only in the desktop terminal');
  let address = '';
  if (text.trim()) {
    const checked = checkServiceAddress(text);
    if (!checked.ok) throw new Error(checked.reason);
    address = checked.address;
  }
  await documents.write(SERVICE_ADDRESS_KEY, address);
  apply(address);
  return currentServiceAddress();
}

/** True when a request never reached the service: no answer at all, or a gateway that could not reach it. */
export function isUnreachable(failure: unknown): boolean {
  if (!isAxiosError(failure)) return false;
  const status = failure.response?.status;
  if (status === undefined) return true;
  return status === 502 || status === 503 || status === 504;
}

/** The sign-in's text for a service that cannot be reached. */
export const unreachableText = (address: string): string =>
  `Cannot reach the service at ${address}. Check the network or the service address.`;
