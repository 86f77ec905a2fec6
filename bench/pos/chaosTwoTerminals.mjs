// Two terminals (two browser contexts, each with its own storage) taking orders on the same tables of one
// service, with network drops, reloads and stuck phases (the service answering 503, or not answering at
// all, while the browser says online); with `windows: 2` terminal A has a second window (same context:
// shared storage, its own replayer). Every dish a terminal put on an order is counted; afterwards each
// table's dishes on the service, plus those a terminal holds under "Needs attention", must equal them:
// fewer is a lost line, more a duplicated one. Kitchen tickets are printed too: a dish printed more often
// than it was ordered went to the kitchen twice. Every paid order must have been paid with the amount it
// was completed at (a payment that named no amount, or another, would be a silent wrong total). Also
// reports how long both queues took to drain.
import { newContext, presetSession, seedRestaurant, startEnvironment } from '../../e2e/lib/harness.mjs';
import { addItem, answerDialogs, closePreview, localJson, openPos, preview, previewRows, serviceOrders, setGst, stubPrint } from '../../e2e/pos/posPage.mjs';

const MENU = [
  ['Paneer Tikka', 220],
  ['Dal Makhani', 260],
  ['Butter Naan', 45],
  ['Masala Chai', 30],
];
const TABLES = ['1', '2', '3', '4', '5'];
const DRAIN_MS = 90000;
// Alerts of an operation that changed nothing (a merge with another terminal's change is a success).
const REFUSED = /^Failed|^No active|already paid|was deleted|not available offline|has not loaded|Could not save|bill changed/;
// Alerts of a kitchen ticket that did not go out.
const KOT_REFUSED = /KOT|print|Could not save/i;

const countInto = (counts, name, quantity) => {
  counts[name] = (counts[name] ?? 0) + quantity;
};

/** Dishes of a refused order change beyond the version it was made on (what it would have added). */
function parkedDishes(entry, names) {
  const out = {};
  if (entry?.type !== 'CREATE_ORDER') return out;
  const before = {};
  for (const line of entry.base?.items ?? []) countInto(before, line.menuItemId, Number(line.quantity));
  for (const line of entry.payload?.items ?? []) countInto(before, line.menuItemId, -Number(line.quantity));
  for (const [id, minus] of Object.entries(before)) if (minus < 0) countInto(out, names[id] ?? id, -minus);
  return out;
}

/** What every window of a terminal shares: its browser context (storage, network) and its network state. */
async function openTerminal(env, seed, label, payments) {
  const context = await newContext(env.browser);
  await presetSession(context, seed.admin);
  await stubPrint(context);
  // The lines of each printed kitchen ticket, as the printer got them.
  await context.addInitScript(() => {
    const print = window.print;
    window.__tickets = [];
    window.print = () => {
      const area = document.querySelector('.zk-print-area');
      const text = area ? area.textContent : '';
      const rows = area ? [...area.querySelectorAll('[data-testid="ticket-lines"] tbody tr')].map((row) => [row.cells[0].textContent.trim(), Number(row.cells[1].textContent)]) : [];
      window.__tickets.push({ kitchen: /KITCHEN COPY/.test(text), reprint: /REPRINT/.test(text), rows });
      print();
    };
  });
  const net = { online: true, stuck: null };
  // A stuck phase: requests leave the page but the service is unavailable or never answers.
  await context.route('**/api/**', (route) => {
    if (net.stuck === '503') return route.fulfill({ status: 503, contentType: 'application/json', body: '{"message":"Service Unavailable"}' });
    if (net.stuck === 'no-answer') return route.abort('timedout');
    // What each payment said it collected, by order.
    const paid = /\/orders\/([^/]+)\/complete-payment$/.exec(new URL(route.request().url()).pathname);
    if (paid) payments.push({ orderId: decodeURIComponent(paid[1]), amount: route.request().postDataJSON()?.amount });
    return route.continue();
  });
  return openWindow(env, seed, label, { context, net });
}

/** A window (page) of a terminal, on the POS screen. */
async function openWindow(env, seed, label, { context, net }) {
  const terminal = {
    label,
    context,
    net,
    get online() {
      return net.online;
    },
    set online(value) {
      net.online = value;
    },
    get stuck() {
      return net.stuck;
    },
    set stuck(value) {
      net.stuck = value;
    },
  };
  terminal.page = await context.newPage();
  // The replay's own account of what went wrong, shown when a queue does not drain.
  terminal.problems = [];
  terminal.page.on('console', (message) => {
    if (/Sync error|Failed to sync|Refused/.test(message.text())) terminal.problems.push(`${new Date().toISOString()} ${message.text().slice(0, 300)}`);
  });
  terminal.dialogs = answerDialogs(terminal.page);
  await openPos(terminal.page, env.service);
  await terminal.page.waitForFunction((r) => localStorage.getItem(`pos_coupons_${r}`) !== null, seed.restaurant.id);
  return terminal;
}

/**
 * Picks the table and waits for its order to load; answers whether the terminal shows it occupied. An
 * occupied table's dialog is answered with `choice`.
 */
async function selectTable(page, number, choice = 'Add More Order') {
  if (await preview(page).isVisible()) await closePreview(page);
  const occupiedDialog = page.getByTestId('occupied-dialog');
  if (await occupiedDialog.isVisible()) await occupiedDialog.getByRole('button', { name: 'Cancel / Go Back' }).click();
  if (!(await page.getByTestId('table-picker').isVisible())) await page.getByTestId('table-button').click();
  await page.getByTestId(`pick-table-${number}`).click();
  await page.getByTestId('table-picker').waitFor({ state: 'detached' });
  const occupied = await occupiedDialog.isVisible();
  if (occupied) await occupiedDialog.getByRole('button', { name: choice }).click();
  if (occupied && choice !== 'Add More Order') return occupied;
  await page.getByTestId('cart-loading').waitFor({ state: 'detached', timeout: 20000 });
  if (occupied) await page.getByTestId('cart-line').first().waitFor({ timeout: 20000 }).catch(() => {});
  return occupied;
}

export async function runTwoTerminals({ seed: seedNumber, ops, random, maxSeconds, windows = 1 }) {
  const started = Date.now();
  const pick = (list) => list[Math.floor(random() * list.length)];
  const env = await startEnvironment();
  const counts = { place: 0, complete: 0, kot: 0, drops: 0, reloads: 0, stuckPhases: 0, failedOps: 0 };
  const payments = [];
  // Dishes printed on kitchen tickets, per table.
  const printed = Object.fromEntries(TABLES.map((n) => [n, {}]));
  const added = Object.fromEntries(TABLES.map((n) => [n, {}]));
  // What each operation did, per table, printed for a table whose dishes do not add up.
  const history = Object.fromEntries(TABLES.map((n) => [n, []]));
  const note = (terminal, number, text) =>
    history[number].push(`${terminal.label}${terminal.online ? '' : ' offline'}${terminal.stuck ? ` stuck ${terminal.stuck}` : ''}: ${text}`);
  let done = 0;
  try {
    const seed = await seedRestaurant(env.service, { tables: TABLES, menu: { Kitchen: MENU }, coupons: [], staff: false });
    await setGst(env.service, seed.admin.token, seed.restaurant, 5);
    const tableNumbers = Object.fromEntries(seed.tables.map((t) => [t.id, String(t.number)]));
    const terminals = [await openTerminal(env, seed, 'A', payments), await openTerminal(env, seed, 'B', payments)];
    // A second window of terminal A: the same storage and network, its own page and replayer.
    if (windows === 2) terminals.push(await openWindow(env, seed, 'A2', terminals[0]));

    for (; done < ops && Date.now() - started < maxSeconds * 1000; done += 1) {
      const terminal = pick(terminals);
      const { page, context, dialogs } = terminal;
      const chaos = random();
      if (chaos < 0.12) {
        terminal.online = !terminal.online;
        await context.setOffline(!terminal.online);
        await page.waitForFunction((on) => navigator.onLine === on, terminal.online);
        counts.drops += terminal.online ? 0 : 1;
      } else if (chaos < 0.17 && terminal.online && !terminal.stuck) {
        await page.reload();
        await page.getByTestId('pos-screen').waitFor();
        counts.reloads += 1;
      } else if (chaos < 0.24) {
        terminal.stuck = terminal.stuck ? null : pick(['503', 'no-answer']);
        counts.stuckPhases += terminal.stuck ? 1 : 0;
      }

      const number = pick(TABLES);
      // A cart cleared after a failure stays empty when its table is picked again (the POS reloads an order
      // when the table changes): another table first, so the order's lines are in the cart again.
      if (terminal.clearedTable === number) await selectTable(page, TABLES.find((other) => other !== number));
      terminal.clearedTable = null;
      if (random() < 0.2) {
        // The kitchen ticket of what the table still owes the kitchen.
        const occupied = await selectTable(page, number, 'Print KOT');
        if (!occupied) continue;
        counts.kot += 1;
        const shown = await preview(page).waitFor({ timeout: 20000 }).then(() => true, () => false);
        const rows = shown ? await previewRows(page) : [];
        const info = shown ? await preview(page).getByTestId('ticket-info').innerText() : '';
        if (rows.length === 0 || /REPRINT/.test(info)) {
          if (shown) await closePreview(page);
          note(terminal, number, 'KOT → nothing owed');
          continue;
        }
        const from = dialogs.messages.length;
        const before = await page.evaluate(() => window.__tickets.length);
        await preview(page).getByRole('button', { name: 'Print KOT' }).click();
        const outcome = await Promise.race([
          page.waitForFunction((n) => window.__tickets.length > n, before, { timeout: 20000 }).then(() => 'printed'),
          dialogs.waitFor(KOT_REFUSED, { from, timeout: 20000 }).then(() => 'alert'),
        ]).catch(() => 'failed');
        // What went to the printer counts, whatever the screen said afterwards.
        const tickets = (await page.evaluate(() => window.__tickets)).slice(before).filter((t) => t.kitchen && !t.reprint);
        for (const ticket of tickets) for (const [name, quantity] of ticket.rows) countInto(printed[number], name.toLowerCase(), quantity);
        note(terminal, number, `KOT ${JSON.stringify(tickets.map((t) => t.rows))} → ${outcome}${tickets.length ? '' : ' (nothing printed)'}`);
        if (await preview(page).isVisible()) await closePreview(page);
        continue;
      }
      const occupied = await selectTable(page, number);
      const from = dialogs.messages.length;
      if (occupied && random() < 0.35) {
        counts.complete += 1;
        await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
        await page.getByTestId('payment-dialog').getByRole('button', { name: '💵 Cash Payment' }).click();
        const outcome = await Promise.race([
          preview(page).waitFor({ timeout: 20000 }).then(() => 'ok'),
          dialogs.waitFor(REFUSED, { from, timeout: 20000 }).then(() => 'failed'),
        ]).catch(() => 'failed');
        if (outcome !== 'ok') counts.failedOps += 1;
        note(terminal, number, `complete → ${outcome}${outcome === 'ok' ? '' : ` (${dialogs.messages.slice(from).join(' | ')})`}`);
        continue;
      }
      counts.place += 1;
      const dishes = {};
      for (let k = 1 + Math.floor(random() * 2); k > 0; k -= 1) {
        const [name] = pick(MENU);
        await addItem(page, name);
        countInto(dishes, name, 1);
      }
      await page.getByRole('button', { name: /^(Place Order|Update Order)$/ }).click();
      const outcome = await Promise.race([
        preview(page).waitFor({ timeout: 20000 }).then(() => 'ok'),
        dialogs.waitFor(REFUSED, { from, timeout: 20000 }).then(() => 'failed'),
      ]).catch(() => 'failed');
      note(terminal, number, `${occupied ? 'update' : 'place'} ${JSON.stringify(dishes)} → ${outcome}${outcome === 'ok' ? '' : ` (${dialogs.messages.slice(from).join(' | ')})`}`);
      if (outcome === 'ok') for (const [name, quantity] of Object.entries(dishes)) countInto(added[number], name, quantity);
      else {
        counts.failedOps += 1;
        if (await preview(page).isVisible()) await closePreview(page);
        await page.getByTestId('cart-panel').getByRole('button', { name: 'Clear cart' }).click();
        terminal.clearedTable = number;
      }
    }

    // Both back on a working network; each terminal's sync button starts passes until its queue is empty.
    const drainStarted = Date.now();
    for (const terminal of terminals) {
      terminal.stuck = null;
      if (!terminal.online) await terminal.context.setOffline(false);
      terminal.online = true;
    }
    for (;;) {
      const left = [];
      for (const { page, label } of terminals) {
        const queue = (await localJson(page, 'offline_sync_queue')) ?? [];
        if (queue.length === 0) continue;
        left.push(`${label}: ${queue.map((e) => e.type).join(',')}`);
        // A dialog left open by the last operation covers the header's sync button.
        if (await preview(page).isVisible()) await closePreview(page);
        while (await page.getByRole('dialog').count()) {
          await page.keyboard.press('Escape');
          if (await page.getByRole('dialog').count()) {
            console.log(`  ${label}: a dialog stays open: ${(await page.getByRole('dialog').first().textContent()).slice(0, 200)}`);
            break;
          }
        }
        const button = page.getByRole('button', { name: /Orders? to Sync/ });
        if (await button.isEnabled({ timeout: 500 }).catch(() => false))
          await button.click({ timeout: 1000 }).catch((error) => console.log(`  ${label}: sync button not clickable: ${String(error).split('\n').slice(0, 6).join(' ')}`));
      }
      if (left.length === 0) break;
      if (Date.now() - drainStarted > DRAIN_MS) {
        for (const { label, problems, page } of terminals) {
          const queue = (await localJson(page, 'offline_sync_queue')) ?? [];
          const running = await page.getByRole('button', { name: /Orders? to Sync/ }).isDisabled({ timeout: 500 }).catch(() => false);
          console.log(`  ${label}: ${queue.length} queued${running ? ', a pass running' : ''}; last problems:\n    ${problems.slice(-8).join('\n    ')}`);
          if (queue[0]) console.log(`  ${label} first entry: ${JSON.stringify(queue[0]).slice(0, 600)}`);
        }
        console.log(`  service log tail:\n${env.service.log().split('\n').slice(-30).join('\n')}`);
        throw new Error(`queues did not drain: ${left.join(' / ')}`);
      }
      await terminals[0].page.waitForTimeout(250);
    }
    const drainSeconds = (Date.now() - drainStarted) / 1000;

    // Dishes on the service and under "Needs attention", per table, against what the terminals added.
    const names = Object.fromEntries((seed.items ?? []).map((m) => [m.id, m.name]));
    const have = Object.fromEntries(TABLES.map((n) => [n, {}]));
    for (const order of await serviceOrders(env.service, seed.admin.token, seed.restaurant.id)) {
      const number = tableNumbers[order.tableId];
      if (!number) continue;
      if (process.env.ZK_CHAOS_VERBOSE)
        console.log(`  service order ${order.id.slice(-4)} table ${number} ${order.status} r${order.revision}: ${(order.items ?? []).map((l) => `${l.name}×${l.quantity}`).join(',')}`);
      for (const line of order.items ?? []) {
        names[line.menuItemId] = line.menuItem?.name ?? line.menuItemName ?? line.name;
        countInto(have[number], names[line.menuItemId], Number(line.quantity));
      }
    }
    let attention = 0;
    // One window per terminal: the windows of one terminal share its storage.
    const oneWindowEach = [...new Map(terminals.map((t) => [t.context, t])).values()];
    for (const { page } of oneWindowEach) {
      for (const item of (await localJson(page, 'offline_attention')) ?? []) {
        attention += 1;
        if (process.env.ZK_CHAOS_VERBOSE) {
          const dishes = JSON.stringify(parkedDishes(item.entry, names));
          console.log(`  attention: ${item.kind} ${item.entry?.type} table ${tableNumbers[item.entry?.payload?.tableId] ?? '?'} ${dishes} — ${item.reason ?? ''}`);
          const lines = (list) => (list ?? []).map((l) => `${names[l.menuItemId] ?? l.menuItemId}×${l.quantity}`).join(',');
          console.log(`    order ${String(item.entry?.payload?.id).slice(-4)} payload [${lines(item.entry?.payload?.items)}] base r${item.entry?.base?.revision} [${lines(item.entry?.base?.items)}]`);
        }
        if (item.kind !== 'refused') continue;
        const number = tableNumbers[item.entry?.payload?.tableId];
        if (!number) continue;
        for (const [name, quantity] of Object.entries(parkedDishes(item.entry, names))) countInto(have[number], name, quantity);
      }
    }
    const result = { lost: 0, duplicated: 0, kitchenTwice: 0, paidOtherwise: 0 };
    // A dish printed more often than all orders of the table (and parked changes) hold went to the kitchen twice.
    for (const number of TABLES) {
      const held = Object.fromEntries(Object.entries(have[number]).map(([name, n]) => [name.toLowerCase(), n]));
      for (const [name, n] of Object.entries(printed[number])) {
        if (n > (held[name] ?? 0)) {
          result.kitchenTwice += n - (held[name] ?? 0);
          console.log(`  table ${number} ${name}: printed ${n}, ordered ${held[name] ?? 0}`);
        }
      }
    }
    // Every paid order was completed by a payment that named what it was completed at.
    const paise = (rupees) => Math.round(Number(rupees) * 1000) / 10;
    for (const order of await serviceOrders(env.service, seed.admin.token, seed.restaurant.id)) {
      if (order.status !== 'COMPLETED') continue;
      const named = payments.filter((p) => p.orderId === order.id && typeof p.amount === 'number');
      if (!named.some((p) => Math.abs(paise(p.amount) - paise(order.finalAmount)) < 1)) {
        result.paidOtherwise += 1;
        console.log(`  order ${order.id.slice(-4)} paid at ${order.finalAmount}; payments named ${JSON.stringify(payments.filter((p) => p.orderId === order.id).map((p) => p.amount))}`);
      }
    }
    for (const number of TABLES) {
      for (const name of new Set([...Object.keys(added[number]), ...Object.keys(have[number])])) {
        const diff = (have[number][name] ?? 0) - (added[number][name] ?? 0);
        if (diff < 0) result.lost -= diff;
        if (diff > 0) result.duplicated += diff;
        if (diff !== 0) console.log(`  table ${number} ${name}: terminals added ${added[number][name] ?? 0}, service and attention hold ${have[number][name] ?? 0}`);
        if (diff !== 0 && process.env.ZK_CHAOS_VERBOSE) console.log(`  table ${number} history:\n    ${history[number].join('\n    ')}`);
      }
    }
    console.log(`chaos run, two terminals${windows === 2 ? ' (A in two windows)' : ''}, seed ${seedNumber}, ${done} operations in ${((Date.now() - started) / 1000).toFixed(0)} s`);
    console.log(
      `operations: ${counts.place} place/update, ${counts.kot} kitchen tickets, ${counts.complete} complete; ${counts.drops} network drops, ${counts.reloads} reloads, ` +
        `${counts.stuckPhases} stuck phases (503 or no answer); ${counts.failedOps} operations reported failure`,
    );
    console.log(`replay: both queues drained in ${drainSeconds.toFixed(1)} s; ${attention} changes under "Needs attention"`);
    console.log(
      `dish lines: lost ${result.lost}, duplicated ${result.duplicated}; dishes sent to the kitchen twice ${result.kitchenTwice}; ` +
        `paid orders whose payment named another amount or none ${result.paidOtherwise}`,
    );
    for (const context of new Set(terminals.map((t) => t.context))) await context.close();
    return result.lost === 0 && result.duplicated === 0 && result.kitchenTwice === 0 && result.paidOtherwise === 0;
  } finally {
    await env.close();
  }
}
