// Shared set-up of the super-administration browser tests.
import { apiLogin, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD } from '../lib/harness.mjs';
import { eventually, signedInPage } from '../admin-dashboard/fixtures.mjs';

export { eventually, parseCsv, placeOrder, recordRequests } from '../admin-dashboard/fixtures.mjs';

/** A page signed in as the super-administrator, with its alerts and questions collected and accepted. */
export async function superAdminPage(env) {
  const root = await apiLogin(env.service, SUPERADMIN_EMAIL, SUPERADMIN_PASSWORD);
  const session = await signedInPage(env.browser, root, { timezoneId: 'UTC' });
  return { ...session, token: root.token };
}

/** Waits for the `count`-th dialog and answers its message. */
export async function nthDialog(dialogs, count, what = `dialog ${count}`) {
  await eventually(() => dialogs.length >= count, what);
  return dialogs[count - 1].message;
}

/** The short English name of the current month in the service's zone (UTC+05:30), as the ledger names it. */
export function serviceMonthName(now = Date.now()) {
  const local = new Date(now + 330 * 60 * 1000);
  return ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][local.getUTCMonth()];
}

/** Saves a download and answers its suggested name and text. */
export async function downloadedText(download) {
  const { readFile } = await import('node:fs/promises');
  return { name: download.suggestedFilename(), text: await readFile(await download.path(), 'utf8') };
}
