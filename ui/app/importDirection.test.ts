// The lint configuration keeps the direction of imports between the interface's folders: the core imports no
// feature, the screens import the core and the shared order feature but not each other, only ui/app names screens.
import { ESLint } from 'eslint';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const ui = path.resolve(__dirname, '..');
const eslint = new ESLint({ cwd: ui });

/** The import-direction messages ESLint gives for one import line in a file at `file` (relative to ui/). */
async function refusals(file: string, from: string): Promise<string[]> {
  const [result] = await eslint.lintText(`import { x } from '${from}';\nexport const y = x;\n`, { filePath: path.join(ui, file) });
  return result.messages.filter((message) => message.ruleId === 'no-restricted-imports').map((message) => message.message);
}

describe('import direction', () => {
  it.each<[string, string, string | null]>([
    ['core/store.ts', '../pos/pricing', 'core may import only itself'],
    ['core/shell/AppShell.tsx', '../../admin/login/staffLogin', 'core may import only itself'],
    ['core/shell/AppShell.tsx', '../../orders/orderActions', 'core may import only itself'],
    ['core/offline/replay.ts', '../../app/routes', 'core may import only itself'],
    ['core/shell/AppShell.tsx', '../orders/lifecycle', null],
    ['orders/orderActions.ts', '../pos/messages', 'orders may import only itself, core'],
    ['orders/orderActions.ts', '../core/orders/lifecycle', null],
    ['pos/PosScreen.tsx', '../admin/tables/floorMessages', 'pos may import only itself, core, orders'],
    ['pos/PosScreen.tsx', '../orders/TransferDialog', null],
    ['admin/tables/TableTile.tsx', '../../pos/PrintArea', 'admin may import only itself, core, orders'],
    ['admin/tables/TableTile.tsx', '../../orders/PrintArea', null],
    ['admin/settings/SettingsScreen.tsx', '../login/LoginScreen', 'Only ui/app names the screens.'],
    ['admin/login/LoginScreen.test.tsx', './LoginScreen', null],
    ['app/routes.tsx', '../admin/login/LoginScreen', null],
  ])('%s importing %s', async (file, from, refusal) => {
    const messages = await refusals(file, from);
    if (refusal === null) expect(messages).toEqual([]);
    else expect(messages.some((message) => message.includes(refusal))).toBe(true);
  });
});
