// Page script for offline-journal.mjs. The bench prepends `var ZK_JOURNAL_BENCH = {...}` and the shared
// terminal page helpers. Loads the POS screen online, cuts the network, then places ROUNDS offline orders
// (one dish more each time) and reports for each: Place Order click to the preview, and the journal's
// share of it, timed as the same two documents written through the host together on a page at rest.
(function () {
  'use strict';
  var cfg = ZK_JOURNAL_BENCH;
  var page = zkTerminalPage;
  var online = true;
  Object.defineProperty(navigator, 'onLine', { configurable: true, get: function () { return online; } });
  var serviceUrl = cfg.apiUrl;
  page.prepare(cfg);

  function previewShown() {
    return new Promise(function (resolve) {
      if (page.byTestId('pos-ticket-preview')) return resolve(performance.now());
      var observer = new MutationObserver(function () {
        if (page.byTestId('pos-ticket-preview')) {
          observer.disconnect();
          resolve(performance.now());
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
  }
  // Resolves once two frames in a row come less than 20 ms apart: the screen has finished redrawing.
  function pageAtRest() {
    return new Promise(function (settle) {
      var last = null;
      var quiet = 0;
      function frame(t) {
        quiet = last !== null && t - last < 20 ? quiet + 1 : 0;
        last = t;
        if (quiet >= 2) settle();
        else requestAnimationFrame(frame);
      }
      requestAnimationFrame(frame);
    });
  }

  // The same two documents written the way the terminal writes them (together), on a page at rest.
  async function journalPair() {
    var invoke = window.__HOST__.core.invoke;
    await pageAtRest();
    var started = performance.now();
    await Promise.all([
      invoke('offline_journal_write', { key: 'bench_sync_queue', value: localStorage.getItem('offline_sync_queue') || '[]' }),
      invoke('offline_journal_write', { key: 'bench_orders_queue', value: localStorage.getItem('offline_orders_queue') || '[]' }),
    ]);
    return performance.now() - started;
  }

  function orderButton(enabledOnly) {
    var buttons = Array.prototype.slice.call(document.querySelectorAll('button'));
    return buttons.find(function (b) {
      var text = b.textContent.trim();
      return (text === 'Place Order' || text === 'Update Order') && (!enabledOnly || !b.disabled);
    }) || null;
  }

  async function run() {
    location.hash = '#/pos';
    var table = await page.waitFor(function () { return page.byTestId('pick-table-' + cfg.table); }, 'the table', 60000);
    var dish = await page.waitFor(function () { return document.querySelector('[data-testid="menu-item"]'); }, 'the menu', 60000);
    online = false;
    cfg.apiUrl = cfg.closedUrl;
    window.dispatchEvent(new Event('offline'));
    table.click();
    // The table's cart loads first (its kept order, if any): a dish added before that would be dropped.
    await page.waitFor(function () { return orderButton(false); }, 'the order button');
    for (var round = 0; round < cfg.rounds; round += 1) {
      dish.click();
      // The first order places the table's order; later ones update it (offline too, through the journal).
      var button = await page.waitFor(function () { return orderButton(true); }, 'Place Order or Update Order');
      var shown = previewShown();
      var clicked = performance.now();
      button.click();
      var at = await shown;
      await page.click('Go Back', function () { return page.byTestId('pos-ticket-preview'); });
      await page.waitFor(function () { return !page.byTestId('pos-ticket-preview'); }, 'the preview to close');
      var journal = await journalPair();
      page.report('round', { place: at - clicked, journal: journal, bytes: (localStorage.getItem('offline_sync_queue') || '').length + (localStorage.getItem('offline_orders_queue') || '').length });
    }
  }

  page.runOnLoad(run);
})();
