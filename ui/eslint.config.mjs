// Lint rules of the interface: TypeScript's recommended checks, the rules of React hooks, and the direction
// of imports between the interface's folders.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// Which top folders each folder may import. The core imports no feature; the screens (pos, admin) import the
// core and the shared order feature, never each other; only app, which wires the routes, reaches everything.
const LAYERS = {
  app: ['core', 'orders', 'pos', 'admin'],
  core: [],
  orders: ['core'],
  pos: ['core', 'orders'],
  admin: ['core', 'orders'],
};
const FOLDERS = Object.keys(LAYERS);
const DEEPEST = 5;

// no-restricted-imports matches the import text, not the resolved file, so each folder depth gets the
// patterns that climb exactly to ui/ and back down into a forbidden folder.
function directionRules(folder) {
  const forbidden = FOLDERS.filter((other) => other !== folder && !LAYERS[folder].includes(other));
  return Array.from({ length: DEEPEST }, (_, index) => {
    const up = '../'.repeat(index + 1);
    const patterns = [];
    if (forbidden.length > 0) {
      patterns.push({
        group: forbidden.flatMap((other) => [`${up}${other}`, `${up}${other}/**`]),
        message: `${folder} may import only ${['itself', ...LAYERS[folder]].join(', ')} (see the folder table in the README).`,
      });
    }
    if (folder !== 'app') {
      // A test beside its screen may import it; everything else reaches screens through the routes.
      patterns.push({ group: ['**/*Screen', '!./*Screen'], message: 'Only ui/app names the screens.' });
    }
    return {
      files: [`${folder}/${'*/'.repeat(index)}*.{ts,tsx}`],
      rules: { 'no-restricted-imports': ['error', { patterns }] },
    };
  });
}

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/', 'coverage/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  ...FOLDERS.flatMap(directionRules),
);
