// Release publishing and global settings in Chromium against the real cloud service, with packages signed by the
// real minisign; the published release is then fetched and verified by the terminal's updater (update_probe).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { newContext, startEnvironment, withTimeout } from '../lib/harness.mjs';
import { eventually, nthDialog, superAdminPage } from './fixtures.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const UPDATE_PROBE = process.env.ZK_UPDATE_PROBE || join(repoRoot, 'build', 'host', 'tests', 'update_probe', 'update_probe');
const WEB_HOST = 'https://zaykora.example';
const PACKAGE_NAME = 'Zaykora_0.3.0.zip';

let env;
let work;
let keys;
let packagePath;
let recordPath;

function minisign(args) {
  execFileSync('minisign', args, { stdio: ['ignore', 'ignore', 'pipe'], timeout: 20000 });
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'zk-release-'));
  minisign(['-G', '-W', '-p', join(work, 'pk'), '-s', join(work, 'sk')]);
  // The package is a stand-in installer: started by the updater, it records its arguments and ends.
  recordPath = join(work, 'installer-record.txt');
  packagePath = join(work, PACKAGE_NAME);
  writeFileSync(packagePath, `#!/bin/sh\nprintf '%s\\n' "$@" > '${recordPath}.tmp' && mv '${recordPath}.tmp' '${recordPath}'\n`);
  minisign(['-S', '-s', join(work, 'sk'), '-m', packagePath]);
  minisign(['-S', '-l', '-s', join(work, 'sk'), '-m', packagePath, '-x', `${packagePath}.legacy.minisig`]);
  keys = {
    publicKeySetting: Buffer.from(readFileSync(join(work, 'pk'))).toString('base64'),
    signatureFile: readFileSync(`${packagePath}.minisig`, 'utf8'),
    legacyFile: readFileSync(`${packagePath}.legacy.minisig`, 'utf8'),
  };
  env = await startEnvironment();
});

after(async () => {
  await env?.close();
  if (work) rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }); // web processes may still be writing their caches
});

async function openReleaseDialog(page) {
  await page.goto(`${env.service.url}/#/super-admin`);
  await page.getByRole('heading', { name: 'Restaurant Explorer' }).waitFor();
  await page.getByRole('button', { name: 'OTA Updates' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: /^Release Management/ }).waitFor();
  return dialog;
}

async function offeredUpdate() {
  return env.service.request('GET', '/updater/check/linux/0.0.0');
}

/** Runs the terminal's updater against the service; answers its exit code and standard error. */
async function runUpdateProbe() {
  rmSync(recordPath, { force: true });
  const temp = mkdtempSync(join(work, 'probe-'));
  const run = spawnSync(UPDATE_PROBE, [env.service.apiUrl, keys.publicKeySetting, temp], { encoding: 'utf8', timeout: 60000 });
  return { code: run.status, stderr: run.stderr };
}

/** Waits (bounded) until the field holds `expected`; the assertion after it says what it holds. */
async function untilValue(page, field, expected) {
  const element = await field.elementHandle();
  await page.waitForFunction(([el, value]) => el.value === value, [element, expected], { timeout: 10000 }).catch(() => {});
}

describe('release publishing', () => {
  test('a published package is offered by the update endpoint and verified by a terminal', async (t) => {
    const { context, page, dialogs } = await superAdminPage(env);
    try {
      let dialog = await openReleaseDialog(page);
      const picker = dialog.getByLabel('OTA ZIP package file');
      await picker.setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
      assert.equal(await nthDialog(dialogs, 1), 'Please upload a valid .zip file.');

      await picker.setInputFiles(packagePath);
      const uploadedUrl = `${WEB_HOST}/releases/${PACKAGE_NAME}`;
      assert.equal(await nthDialog(dialogs, 2), `Update ZIP package uploaded successfully!\nOTA URL set to: ${uploadedUrl}`);
      // The alert is raised before the dialog re-renders with the version and address of the upload.
      await untilValue(page, dialog.getByLabel('OTA Version Number'), '0.3.0');
      assert.equal(await dialog.getByLabel('OTA Version Number').inputValue(), '0.3.0', 'the version from the file name');
      const addressField = dialog.getByLabel('Windows Update Package URL (.zip)');
      await untilValue(page, addressField, uploadedUrl);
      assert.equal(await addressField.inputValue(), uploadedUrl);
      // The service keeps the file; this test reaches it on the service's own loopback address.
      const served = await fetch(`${env.service.url}/releases/${PACKAGE_NAME}`);
      assert.equal(await served.text(), readFileSync(packagePath, 'utf8'));
      const packageUrl = `${env.service.url}/releases/${PACKAGE_NAME}`;
      await addressField.fill(packageUrl);
      await dialog.getByLabel('Release Notes').fill('Faster printing');

      // The form validation asks for the signature first.
      const signatureField = dialog.getByLabel('Windows Update Signature (.sig content)');
      await dialog.getByRole('button', { name: 'Save & Publish OTA Update' }).click();
      assert.equal(await signatureField.evaluate((field) => field.validity.valueMissing), true);
      assert.equal(dialogs.length, 2);
      assert.equal((await offeredUpdate()).status, 204);

      // The signature file as minisign wrote it.
      await signatureField.fill(keys.signatureFile);
      await dialog.getByRole('button', { name: 'Save & Publish OTA Update' }).click();
      assert.equal(
        await nthDialog(dialogs, 3),
        'Updater and Website Download configuration saved successfully! Landing page & terminals are updated.',
      );
      assert.equal(await page.getByRole('dialog').count(), 0);

      let offer = await offeredUpdate();
      assert.equal(offer.status, 200);
      assert.equal(offer.body.version, '0.3.0');
      assert.equal(offer.body.notes, 'Faster printing');
      // minisign's default (prehashed) signature has no "RW" line, so the whole file is kept.
      assert.deepEqual(offer.body.platforms['linux-x86_64'], { signature: keys.signatureFile.trim(), url: packageUrl });
      const { body: stored } = await env.service.request('GET', '/system-settings');
      assert.deepEqual(Object.keys(stored.updaterConfig.platforms).sort(), [
        'linux-x86_64', 'win64', 'windows-x86_64', 'windows-x86_64-msi', 'windows-x86_64-nsis',
      ]);
      const { updatedAt, ...download } = stored.downloadExeConfig;
      assert.deepEqual(download, {
        url: `${WEB_HOST}/releases/zaykora.exe`,
        directUrl: `${WEB_HOST}/releases/zaykora.exe`,
        filename: 'zaykora.exe',
        version: '0.3.0',
        sizeFormatted: '58.4 MB',
      });
      assert.ok(Math.abs(Date.parse(updatedAt) - Date.now()) < 60000);

      if (existsSync(UPDATE_PROBE)) {
        const run = await runUpdateProbe();
        assert.equal(run.code, 0, run.stderr);
        await eventually(() => existsSync(recordPath), 'the installer to run', 20000);
      } else {
        t.diagnostic(`update_probe not found at ${UPDATE_PROBE} (set ZK_UPDATE_PROBE); terminal verification skipped`);
      }

      // The Base64 of the legacy signature file, pasted within quotes: stored as its signature line.
      dialog = await openReleaseDialog(page);
      assert.equal(await dialog.getByLabel('Windows Update Package URL (.zip)').inputValue(), packageUrl, 'loaded anew');
      await dialog.getByLabel('Windows Update Signature (.sig content)').fill(`"${Buffer.from(keys.legacyFile).toString('base64')}"`);
      await dialog.getByRole('button', { name: 'Save & Publish OTA Update' }).click();
      await nthDialog(dialogs, 4);
      offer = await offeredUpdate();
      assert.equal(offer.body.platforms['linux-x86_64'].signature, keys.legacyFile.split('\n')[1]);
      assert.match(offer.body.platforms['linux-x86_64'].signature, /^RW\S+$/);
      if (existsSync(UPDATE_PROBE)) {
        const run = await runUpdateProbe();
        assert.equal(run.code, 0, run.stderr);
        await eventually(() => existsSync(recordPath), 'the installer to run', 20000);
      }

      // The diagnosis of the endpoint, the stored release and the package address.
      dialog = await openReleaseDialog(page);
      await dialog.getByRole('button', { name: '🔍 Test OTA Endpoint' }).click();
      const output = dialog.getByTestId('diagnostic-output');
      await eventually(async () => (await output.count()) === 1 && (await output.textContent()).includes('reachable'), 'the diagnosis', 10000);
      const lines = (await output.locator('pre').textContent()).split('\n').map((line) => line.replace(/^\[[^\]]+\] /, ''));
      assert.deepEqual(lines, [
        'Starting OTA Endpoint Diagnostics...',
        'Fetching system settings from /api/system-settings...',
        '✅ Config stored in DB: Version v0.3.0',
        `URL: ${packageUrl}`,
        `Signature length: ${keys.legacyFile.split('\n')[1].length} chars`,
        "Testing updater check endpoint for target 'windows-x86_64' from version '0.0.0'...",
        '✅ Endpoint returned 200 (Update Available)!',
        'Response version: 0.3.0',
        'Target platform matched: YES',
        `Testing reachability of ZIP file at ${packageUrl}...`,
        '✅ Update ZIP file is public and reachable (HTTP 200)',
      ]);
    } finally {
      await context.close();
    }
  });

  test('the website tab uploads an installer and saves its download', async () => {
    const { context, page, dialogs } = await superAdminPage(env);
    try {
      const dialog = await openReleaseDialog(page);
      await dialog.getByRole('tab', { name: /Website Downloader/ }).click();
      await dialog.getByLabel('Windows installer file').setInputFiles({
        name: 'SETUP.EXE',
        mimeType: 'application/octet-stream',
        buffer: Buffer.alloc(2048, 1),
      });
      const url = `${WEB_HOST}/releases/SETUP.EXE`;
      assert.equal(
        await nthDialog(dialogs, 1),
        `Desktop Application (.exe) uploaded successfully!\nWebsite download link updated automatically to:\n${url}`,
      );
      // The alert is raised before the dialog re-renders with the uploaded address.
      await dialog.getByTestId('installer-url').filter({ hasText: url }).waitFor({ timeout: 10000 });
      assert.equal(await dialog.getByTestId('installer-url').textContent(), url);
      assert.equal(await dialog.getByTestId('installer-version').textContent(), 'v0.3.0 | 2.0 KB');
      await dialog.getByRole('button', { name: 'Save Website Downloader Configuration' }).click();
      await nthDialog(dialogs, 2);
      const { body: stored } = await env.service.request('GET', '/system-settings');
      assert.deepEqual(
        { ...stored.downloadExeConfig, updatedAt: undefined },
        {
          url,
          directUrl: `${WEB_HOST}/releases/zaykora.exe`,
          filename: 'SETUP.EXE',
          version: '0.3.0',
          sizeFormatted: '2.0 KB',
          updatedAt: undefined,
        },
      );
    } finally {
      await context.close();
    }
  });

  test('the global support number appears on the login screen', async () => {
    const { context, page, dialogs } = await superAdminPage(env);
    try {
      await page.goto(`${env.service.url}/#/super-admin`);
      await page.getByRole('button', { name: 'Global Settings' }).click();
      const field = page.getByRole('dialog').getByLabel('Support Contact Number');
      await field.fill('+91-80-4000-1234');
      await page.getByRole('dialog').getByRole('button', { name: 'Save Settings' }).click();
      assert.equal(await nthDialog(dialogs, 1), 'Global settings updated successfully');
      assert.equal(await page.getByRole('dialog').count(), 0);
      const { body: stored } = await env.service.request('GET', '/system-settings');
      assert.equal(stored.supportNumber, '+91-80-4000-1234');
      assert.equal(stored.updaterConfig.version, '0.3.0', 'the other settings are kept');
    } finally {
      await context.close();
    }
    const visitor = await newContext(env.browser);
    try {
      const login = await visitor.newPage();
      await login.goto(`${env.service.url}/#/login`);
      await withTimeout(login.getByText('Call +91-80-4000-1234').waitFor(), 10000, 'the support number');
    } finally {
      await visitor.close();
    }
  });
});
