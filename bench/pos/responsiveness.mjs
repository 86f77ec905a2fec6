#!/usr/bin/env node
// POS responsiveness with a large menu: 2,000 items and 60 tables on the real service, in Chromium.
// Measures, with performance marks in the page, the time from a search keystroke to the updated grid and
// from a card click to the updated cart: to the DOM change ("commit") and to the next frame ("frame").
// Median of 20 each; targets: search ≤ 50 ms, card click ≤ 16 ms.
//
//   ZK_CLOUD_BIN=... ZK_UI_DIST=... node bench/pos/responsiveness.mjs
import { newContext, presetSession, seedLargeMenu, startEnvironment } from '../../e2e/lib/harness.mjs';
import { openPos, pickTable } from '../../e2e/pos/posPage.mjs';

const ITEMS = 2000;
const TABLES = 60;
const SAMPLES = 20;
const TARGET_SEARCH_MS = 50;
const TARGET_CLICK_MS = 16;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

// In the page: one measurement = a mark at the input event, a mark when the watched element changes,
// and a mark at the next frame after that change.
function installProbe() {
  window.__zkProbe = {
    arm(name, target, eventType) {
      return new Promise((resolve) => {
        const watched = document.querySelector(target);
        let started = null;
        const onEvent = (event) => {
          started = event.timeStamp;
          performance.mark(`${name}-input`, { startTime: started });
        };
        window.addEventListener(eventType, onEvent, { capture: true, once: true });
        const observer = new MutationObserver(() => {
          if (started === null) return;
          observer.disconnect();
          performance.mark(`${name}-commit`);
          requestAnimationFrame(() => {
            // The message runs after the frame that holds the change has been produced.
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
              performance.mark(`${name}-frame`);
              const commit = performance.measure(`${name}:commit`, `${name}-input`, `${name}-commit`).duration;
              const frame = performance.measure(`${name}:frame`, `${name}-input`, `${name}-frame`).duration;
              performance.clearMarks();
              performance.clearMeasures();
              resolve({ commit, frame });
            };
            channel.port2.postMessage(null);
          });
        });
        observer.observe(watched, { childList: true, subtree: true, characterData: true });
      });
    },
  };
}

async function measure(page, name, target, eventType, act) {
  const result = page.evaluate(([n, t, e]) => window.__zkProbe.arm(n, t, e), [name, target, eventType]);
  await page.waitForTimeout(20);
  await act();
  return result;
}

async function main() {
  const env = await startEnvironment();
  try {
    const seed = await seedLargeMenu(env.service, ITEMS, { tables: Array.from({ length: TABLES }, (_, i) => String(i + 1)) });

    const context = await newContext(env.browser);
    await presetSession(context, seed.admin);
    await context.addInitScript(installProbe);
    const page = await context.newPage();
    await openPos(page, env.service);
    await pickTable(page, '1');
    // The grid draws the cards in view; the menu is there once the last item can be searched.
    await page.getByTestId('menu-item').first().waitFor({ timeout: 30000 });
    const search = page.getByPlaceholder('Search menu items...');
    await search.click();

    // Typing narrows 2,001 cards to a few hundred; Backspace brings them all back.
    const narrow = [];
    const widen = [];
    for (let i = 0; i < SAMPLES; i += 1) {
      const key = String((i % 9) + 1);
      narrow.push(await measure(page, `search-${i}`, '[data-testid="menu-grid"]', 'keydown', () => page.keyboard.press(key)));
      await page.waitForTimeout(50);
      widen.push(await measure(page, `clear-${i}`, '[data-testid="menu-grid"]', 'keydown', () => page.keyboard.press('Backspace')));
      await page.waitForTimeout(50);
    }

    const clicks = [];
    const cards = page.getByTestId('menu-item');
    const drawn = await cards.count();
    for (let i = 0; i < SAMPLES; i += 1) {
      const card = cards.nth((i * 7) % drawn);
      await card.scrollIntoViewIfNeeded();
      clicks.push(await measure(page, `click-${i}`, '[data-testid="cart-panel"]', 'click', () => card.click()));
      await page.waitForTimeout(50);
    }
    const lines = await page.getByTestId('cart-line').count();

    const report = (label, samples, target) => {
      const commit = median(samples.map((s) => s.commit));
      const frame = median(samples.map((s) => s.frame));
      const verdict = frame <= target ? 'meets' : 'misses';
      console.log(`${label}: median to DOM ${fmt(commit)}, to next frame ${fmt(frame)} (target ≤ ${target} ms: ${verdict})`);
      return frame <= target;
    };
    console.log(`POS with ${ITEMS + 1} menu items and ${TABLES} tables, ${SAMPLES} samples each`);
    const ok = [
      report('search keystroke → grid (narrowing)', narrow, TARGET_SEARCH_MS),
      report('search Backspace → grid (all cards back)', widen, TARGET_SEARCH_MS),
      report('card click → cart', clicks, TARGET_CLICK_MS),
    ];
    console.log(`cart lines after the clicks: ${lines}`);
    await context.close();
    process.exitCode = ok.every(Boolean) ? 0 : 2;
  } finally {
    await env.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
