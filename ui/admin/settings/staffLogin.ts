/**
 * The login e-mail the service derives for a new staff account: the prefix trimmed, lower-cased and cut
 * before its first "@", ".", the restaurant's short code (or, from an older service, its name) lower-cased
 * with everything but a-z and 0-9 removed, "@" and the staff mail domain.
 */
export function staffLoginEmail(prefix: string, loginCode: string, mailDomain: string): string {
  const local = prefix.trim().toLowerCase().split('@')[0];
  const outlet = loginCode.toLowerCase().replace(/[^a-z0-9]/g, '');
  return `${local}.${outlet}@${mailDomain}`;
}
