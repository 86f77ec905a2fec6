// The fast suites of the rules under core/, for the mutation probe (bench/mutation): the screen suites are too
// slow to run again for every mutant. ZK_MUTATION_TESTS narrows them further (comma-separated globs) and
// ZK_MUTATION_TEST_ENV=node spares the page environment for suites that need none. The date rules' suite sets
// its time zone as it loads, which holds only in a fresh worker; it guards no rule the probe breaks.
import base from './vite.config';

const include = (process.env.ZK_MUTATION_TESTS || 'core/**/*.test.ts').split(',');
const environment = process.env.ZK_MUTATION_TEST_ENV || base.test?.environment;

export default {
  ...base,
  test: { ...base.test, include, environment, exclude: ['**/node_modules/**', 'core/dateRules.test.ts'] },
};
