#!/usr/bin/env node
// Size of the production interface build: every file raw and Brotli-compressed (quality 11, as the
// host embeds them), then the totals against the reference and the target.
//
//   node bench/ui/size.mjs [DIST_DIR]      (default: $ZK_UI_DIST, else build/ui-dist)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const REFERENCE_BROTLI_BYTES = 519978; // the interface this one replaces, in 40 files
const TARGET_BROTLI_BYTES = 400000;

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const dist = resolve(process.argv[2] || process.env.ZK_UI_DIST || join(repoRoot, 'build', 'ui-dist'));

function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return filesUnder(path);
    return name.startsWith('.') ? [] : [path];
  });
}

const brotli = (bytes) =>
  brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;

let files;
try {
  files = filesUnder(dist).sort();
} catch (error) {
  console.error(`No interface build at ${dist}: ${error.message}`);
  process.exit(1);
}

const rows = files.map((path) => {
  const bytes = readFileSync(path);
  return { name: relative(dist, path), raw: bytes.length, br: brotli(bytes) };
});
rows.sort((a, b) => b.br - a.br);

const pad = (text, width) => String(text).padStart(width);
const width = Math.max(4, ...rows.map((r) => r.name.length));
console.log(`${'file'.padEnd(width)} ${pad('raw', 10)} ${pad('brotli', 10)}`);
for (const row of rows) console.log(`${row.name.padEnd(width)} ${pad(row.raw, 10)} ${pad(row.br, 10)}`);
const raw = rows.reduce((sum, r) => sum + r.raw, 0);
const br = rows.reduce((sum, r) => sum + r.br, 0);
console.log(`${'total'.padEnd(width)} ${pad(raw, 10)} ${pad(br, 10)}`);
console.log(`files: ${rows.length}`);
console.log(
  `brotli total ${br} bytes; reference ${REFERENCE_BROTLI_BYTES} (${((br / REFERENCE_BROTLI_BYTES) * 100).toFixed(1)}%), ` +
    `target <= ${TARGET_BROTLI_BYTES}: ${br <= TARGET_BROTLI_BYTES ? 'met' : 'NOT met'}`,
);
