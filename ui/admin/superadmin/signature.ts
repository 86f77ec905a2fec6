// A release signature as it is pasted into the release dialog, reduced to the one line terminals verify:
// the "RW…" Base64 line of a minisign signature file.

const UNTRUSTED_COMMENT = 'untrusted comment:';
/** The comment minisign writes above the signature line. */
const SIGNER_PHRASE = 'signature from minisign secret key';

function stripOneQuote(text: string): string {
  let out = text;
  if (out.startsWith('"') || out.startsWith("'")) out = out.slice(1);
  if (out.endsWith('"') || out.endsWith("'")) out = out.slice(0, -1);
  return out;
}

/** Strict Base64 decoding to UTF-8 text; null when the text is not Base64. */
export function decodeBase64Text(text: string): string | null {
  const compact = text.replace(/\s+/g, '');
  if (!compact || compact.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(compact)) return null;
  try {
    const binary = atob(compact);
    const bytes = Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

/**
 * The signature to store: a whole signature file (or its Base64) gives its first line that starts with "RW"
 * and holds no blank; anything else is kept, trimmed and without one surrounding quote at each end.
 */
export function normaliseSignature(pasted: string): string {
  let text = stripOneQuote(pasted.trim());
  const looksEncoded = text.startsWith('dW50') || (!text.includes('\n') && !text.startsWith(UNTRUSTED_COMMENT));
  if (looksEncoded) {
    const decoded = decodeBase64Text(text);
    if (decoded !== null && (decoded.includes(UNTRUSTED_COMMENT) || decoded.includes(SIGNER_PHRASE))) text = decoded;
  }
  const signatureLine = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .find((line) => line.startsWith('RW') && !/\s/.test(line));
  return signatureLine ?? text.trim();
}
