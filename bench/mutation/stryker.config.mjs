// Stryker over the interface's order, offline and money rules; run through bench/mutation/stryker.sh, from ui/.
const defaultMutate = [
  'core/money.ts',
  'core/orders/**/*.ts',
  'core/offline/**/*.ts',
  '!**/*.test.ts',
  '!**/*.live.test.ts',
];

export default {
  testRunner: 'vitest',
  vitest: { configFile: 'vitest.mutation.config.ts', related: false },
  dryRunTimeoutMinutes: 30,
  coverageAnalysis: 'perTest',
  mutate: defaultMutate,
  // Only what the fast suites need is copied into the sandbox; node_modules is linked.
  ignorePatterns: ['dist', 'test-results', 'playwright-report', 'public'],
  tempDirName: '../build/mutation/stryker-tmp',
  cleanTempDir: false,
  concurrency: 2,
  timeoutMS: 20000,
  reporters: ['clear-text', 'progress', 'html', 'json'],
  htmlReporter: { fileName: '../build/mutation/stryker/report.html' },
  jsonReporter: { fileName: '../build/mutation/stryker/report.json' },
  clearTextReporter: { allowColor: false, logTests: false },
};
