import { describe, expect, it } from 'vitest';
import {
  EMPTY_RELEASE_FORM,
  buildDownloadExeConfig,
  buildUpdaterConfig,
  hasExtension,
  installerVersionText,
  releaseFormFromSettings,
  withUploadedInstaller,
  withUploadedPackage,
} from './releaseConfig';

const HOST = 'https://downloads.zaykora.test';
const NOW = new Date('2024-05-06T07:08:09.000Z');
const LINE = 'RWQo3uUpJL/WHQssJCG0AMsOsZU1dOQf61rGNfwU1ZhprYtfottprgab0BSj9a/j0ugSAwH7mDKKGWeNyzJ4s9re7w0auLF5zgc=';

describe('release configurations', () => {
  it('map every platform key, Linux included, to the normalised signature and trimmed address', () => {
    const form = {
      ...EMPTY_RELEASE_FORM,
      otaVersion: ' 0.3.0 ',
      releaseNotes: ' Faster printing \n',
      signature: `untrusted comment: signature from minisign secret key\n${LINE}\ntrusted comment: t\nabc\n`,
      packageUrl: ' https://x.test/releases/pkg.zip ',
    };
    const entry = { signature: LINE, url: 'https://x.test/releases/pkg.zip' };
    expect(buildUpdaterConfig(form)).toEqual({
      version: '0.3.0',
      notes: ' Faster printing \n',
      signature: LINE,
      url: 'https://x.test/releases/pkg.zip',
      platforms: {
        'windows-x86_64': entry,
        'windows-x86_64-nsis': entry,
        'windows-x86_64-msi': entry,
        win64: entry,
        'linux-x86_64': entry,
      },
    });
  });

  it.each([
    [
      'empty installer fields and no OTA version',
      EMPTY_RELEASE_FORM,
      { url: `${HOST}/releases/zaykora.exe`, filename: 'zaykora.exe', version: '0.2.9003', sizeFormatted: '58.4 MB' },
      'v0.2.9003 | 58.4 MB',
    ],
    [
      'empty installer fields with an OTA version',
      { ...EMPTY_RELEASE_FORM, otaVersion: ' 0.3.1 ' },
      { url: `${HOST}/releases/zaykora.exe`, filename: 'zaykora.exe', version: '0.3.1', sizeFormatted: '58.4 MB' },
      'v 0.3.1  | 58.4 MB',
    ],
    [
      'filled installer fields',
      {
        ...EMPTY_RELEASE_FORM,
        otaVersion: '0.3.1',
        installerUrl: ' https://cdn.test/Setup.exe ',
        installerVersion: ' 0.3.2 ',
        installerSize: '61 MB',
        installerFilename: 'Setup.exe',
      },
      { url: 'https://cdn.test/Setup.exe', filename: 'Setup.exe', version: '0.3.2', sizeFormatted: '61 MB' },
      'v 0.3.2  | 61 MB',
    ],
  ])('website download with %s', (_case, form, expected, shown) => {
    expect(buildDownloadExeConfig(form, HOST, NOW)).toEqual({
      ...expected,
      directUrl: `${HOST}/releases/zaykora.exe`,
      updatedAt: '2024-05-06T07:08:09.000Z',
    });
    expect(installerVersionText(form)).toBe(shown);
  });
});

describe('uploads', () => {
  it.each([
    ['update.zip', '.zip', true],
    ['UPDATE.ZIP', '.zip', true],
    ['SETUP.EXE', '.exe', true],
    ['setup.exe.txt', '.exe', false],
    ['archive.zip.sig', '.zip', false],
  ])('%s ends in %s: %s', (name, extension, accepted) => {
    expect(hasExtension(name, extension)).toBe(accepted);
  });

  it('a package answer fills an empty version but never overwrites a typed one', () => {
    const answer = { url: 'https://x.test/releases/Zaykora_0.3.0.zip', version: '0.3.0' };
    expect(withUploadedPackage(EMPTY_RELEASE_FORM, answer)).toMatchObject({ packageUrl: answer.url, otaVersion: '0.3.0' });
    const typed = { ...EMPTY_RELEASE_FORM, otaVersion: '0.4.0' };
    expect(withUploadedPackage(typed, answer)).toMatchObject({ packageUrl: answer.url, otaVersion: '0.4.0' });
    expect(withUploadedPackage(typed, { version: '9.9.9' })).toBe(typed);
  });

  it('an installer answer sets the address and whatever of version, size and name it carries', () => {
    const form = { ...EMPTY_RELEASE_FORM, installerVersion: '0.1.0', installerSize: '1 MB', installerFilename: 'old.exe' };
    expect(withUploadedInstaller(form, { url: 'https://x.test/releases/new.exe', sizeFormatted: '2 MB' })).toMatchObject({
      installerUrl: 'https://x.test/releases/new.exe',
      installerVersion: '0.1.0',
      installerSize: '2 MB',
      installerFilename: 'old.exe',
    });
  });

  it('loads stored settings, absent values as empty texts', () => {
    expect(releaseFormFromSettings({ version: '0.3.0', url: 'https://x.test/p.zip' }, undefined)).toEqual({
      ...EMPTY_RELEASE_FORM,
      otaVersion: '0.3.0',
      packageUrl: 'https://x.test/p.zip',
    });
  });
});
