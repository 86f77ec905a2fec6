import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { PALETTE, withAlpha } from './palette';

describe('palette', () => {
  it('core/theme.css carries the same colours as CSS variables', () => {
    const css = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'theme.css'), 'utf8');
    const variables = Object.fromEntries([...css.matchAll(/--zk-([a-z-]+):\s*(#[0-9a-fA-F]{6})/g)].map((m) => [m[1], m[2].toUpperCase()]));
    const expected = Object.fromEntries(
      Object.entries(PALETTE).map(([name, hex]) => [name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`).replace(/^line/, 'border'), hex]),
    );
    expect(variables).toEqual(expected);
  });

  it.each([
    [PALETTE.primary, 0.02, 'rgba(226, 55, 68, 0.02)'],
    [PALETTE.accent, 1, 'rgba(28, 28, 28, 1)'],
    [PALETTE.surface, 0.5, 'rgba(255, 255, 255, 0.5)'],
  ])('withAlpha(%s, %s) is %s', (hex, alpha, css) => {
    expect(withAlpha(hex, alpha)).toBe(css);
  });
});
