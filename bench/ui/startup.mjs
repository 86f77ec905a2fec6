#!/usr/bin/env node
// JavaScript the POS screen needs before its first render: in Chromium, a signed-in staff member opens
// "#/pos" on the real service; the page notes every script it has loaded at the moment the POS screen is
// first in the document. Each is counted Brotli-compressed (quality 11, as the host embeds them).
//
//   ZK_CLOUD_BIN=... ZK_UI_DIST=... node bench/ui/startup.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { newContext, presetSession, seedRestaurant, startEnvironment, UI_DIST } from '../../e2e/lib/harness.mjs';

const TARGET_BROTLI_BYTES = 110000;

const brotli = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }).length;

function noteScriptsAtFirstRender() {
  const observer = new MutationObserver(() => {
    if (!document.querySelector('[data-testid="pos-screen"]')) return;
    observer.disconnect();
    window.__scriptsAtFirstRender = performance
      .getEntriesByType('resource')
      .map((entry) => new URL(entry.name).pathname)
      .filter((path) => path.endsWith('.js'));
  });
  observer.observe(document, { childList: true, subtree: true });
}

const env = await startEnvironment();
try {
  const seed = await seedRestaurant(env.service, { tables: ['1'], coupons: [] });
  const context = await newContext(env.browser);
  await presetSession(context, seed.staff);
  await context.addInitScript(noteScriptsAtFirstRender);
  const page = await context.newPage();
  await page.goto(`${env.service.url}/#/pos`);
  await page.waitForFunction(() => Array.isArray(window.__scriptsAtFirstRender));
  const entry = await page.evaluate(() => [...document.querySelectorAll('script[type="module"][src]')].map((s) => new URL(s.src).pathname));
  const paths = [...new Set([...entry, ...(await page.evaluate(() => window.__scriptsAtFirstRender))])];
  let total = 0;
  for (const path of paths) {
    const bytes = readFileSync(join(UI_DIST, path));
    const size = brotli(bytes);
    total += size;
    console.log(`${path.padEnd(48)} ${String(bytes.length).padStart(9)} ${String(size).padStart(9)}`);
  }
  console.log(`JavaScript before the POS screen's first render: ${total} bytes Brotli in ${paths.length} files; target <= ${TARGET_BROTLI_BYTES}: ${total <= TARGET_BROTLI_BYTES ? 'met' : 'NOT met'}`);
  await context.close();
} finally {
  await env.close();
}
