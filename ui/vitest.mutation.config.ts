// The fast suites of the rules under core/, for the mutation probe (bench/mutation): the screen suites are too
// slow to run again for every mutant. The date rules' suite sets its time zone as it loads, which holds only
// in a fresh worker; it guards no rule the probe breaks.
import base from './vite.config';

export default {
  ...base,
  test: { ...base.test, include: ['core/**/*.test.ts'], exclude: ['**/node_modules/**', 'core/dateRules.test.ts'] },
};
