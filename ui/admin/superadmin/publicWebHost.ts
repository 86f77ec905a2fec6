// The public web host of the service (its ZK_PUBLIC_WEB_HOST), given to the interface build as
// VITE_PUBLIC_WEB_HOST; the service does not publish it through its settings.
const DEFAULT_PUBLIC_WEB_HOST = 'https://zaykora.example';

export function publicWebHost(
  configured: string | undefined = (import.meta.env as Record<string, string | undefined>).VITE_PUBLIC_WEB_HOST,
): string {
  return (configured || DEFAULT_PUBLIC_WEB_HOST).replace(/\/+$/, '');
}
