import { describe, expect, it } from 'vitest';
import { normaliseSignature } from './signature';

// Signature files as minisign 0.11 writes them: legacy ("-l", line "RW…") and the default prehashed one ("RU…").
const LEGACY_LINE =
  'RWQo3uUpJL/WHQssJCG0AMsOsZU1dOQf61rGNfwU1ZhprYtfottprgab0BSj9a/j0ugSAwH7mDKKGWeNyzJ4s9re7w0auLF5zgc=';
const LEGACY_FILE = [
  'untrusted comment: signature from minisign secret key',
  LEGACY_LINE,
  'trusted comment: timestamp:1797332333\tfile:f',
  'R9stVuLD3KEtTnchvVE3xGxsGg/4TCQPtyHAMH5FbVt3hYPLxcjwt8FgkljSCuyD2MKLyu6ZGgFXM3i4El3zAw==',
  '',
].join('\n');
const PREHASHED_FILE = [
  'untrusted comment: signature from minisign secret key',
  'RUQo3uUpJL/WHUB5S+UyRkieYFAhmmyOdBCp+tlyI2ouSEviNZsPu4rsVtOR3PBx9qAsayD9M8X77nNMiJbM6Z7KNwnQ8NEWMAU=',
  'trusted comment: timestamp:1797332333\tfile:f\thashed',
  'PeHkvbACsXnBqHlRY9ptRN0CeVRBHgqSLzgXQ49pvQqPIguZ7y4/8Y/I2KMH3zeVedxuGkM6dUH0hhwPgcSWCQ==',
  '',
].join('\n');

const base64 = (text: string) => btoa(text);
const wrapped = (text: string) => base64(text).replace(/(.{76})/g, '$1\n');

describe('signature normalisation', () => {
  it.each([
    ['a whole signature file', LEGACY_FILE, LEGACY_LINE],
    ['a whole file with CRLF line ends and blanks around', `  ${LEGACY_FILE.replace(/\n/g, '\r\n')}  `, LEGACY_LINE],
    ['the Base64 of a whole file', base64(LEGACY_FILE), LEGACY_LINE],
    ['the Base64 of a whole file, wrapped at 76 columns', wrapped(LEGACY_FILE), LEGACY_LINE],
    ['the Base64 of a whole file within double quotes', `"${base64(LEGACY_FILE)}"`, LEGACY_LINE],
    ['the signature line within double quotes and blanks', `  "${LEGACY_LINE}"  `, LEGACY_LINE],
    ['the signature line within single quotes', `'${LEGACY_LINE}'`, LEGACY_LINE],
    // A prehashed file has no "RW" line: the file itself is kept, which terminals verify whole.
    ['a prehashed file', `\n${PREHASHED_FILE}\n`, PREHASHED_FILE.trim()],
    ['the Base64 of a prehashed file', base64(PREHASHED_FILE), PREHASHED_FILE.trim()],
    ['a plain line that is no Base64', '  not-a-signature  ', 'not-a-signature'],
    ['a Base64 line that decodes to no signature file', ' aGVsbG8gd29ybGQ= ', 'aGVsbG8gd29ybGQ='],
    ['an empty text', '   ', ''],
  ])('%s', (_case, pasted, stored) => {
    expect(normaliseSignature(pasted)).toBe(stored);
  });

  it('takes the first "RW" line without blanks, not a later one or one with a blank inside', () => {
    const text = ['untrusted comment: x', 'RW has blanks', 'RWfirst', 'RWsecond'].join('\n');
    expect(normaliseSignature(text)).toBe('RWfirst');
  });
});
