// Page script for offline-journal.test.mjs (injected through ZAYKORA_TEST_PAGE_SCRIPT, a test-only switch).
// The test prepends `var ZK_JOURNAL = {...}` (service address, a closed address, session, table, dish,
// phase) and the shared helpers. The network is this script's to cut: the browser's online flag and the
// address the interface's calls go to.
//   phase "place":  loads the POS screen online, cuts the network, places an order, reports "PREVIEW" the
//                   moment the preview shows (the test kills the whole terminal 50 ms later).
//   phase "replay": starts offline, reports the restored queue, restores the network, waits for the replay.
(function () {
  'use strict';
  var cfg = ZK_JOURNAL;
  var page = zkTerminalPage;
  var report = page.report;
  var waitFor = page.waitFor;
  var byTestId = page.byTestId;
  var serviceUrl = cfg.apiUrl;

  var online = cfg.phase === 'place';
  Object.defineProperty(navigator, 'onLine', { configurable: true, get: function () { return online; } });
  function setNetwork(up) {
    online = up;
    cfg.apiUrl = up ? serviceUrl : cfg.closedUrl;
    window.dispatchEvent(new Event(up ? 'online' : 'offline'));
  }
  if (!online) cfg.apiUrl = cfg.closedUrl;
  page.prepare(cfg);

  function queue() {
    return JSON.parse(localStorage.getItem('offline_sync_queue') || '[]');
  }
  function reportQueue(name) {
    report(name, queue().map(function (entry) {
      return { type: entry.type, id: entry.payload && entry.payload.id, items: entry.payload && entry.payload.items };
    }));
  }

  async function place() {
    location.hash = '#/pos';
    var tableButton = await waitFor(function () { return byTestId('pick-table-' + cfg.table); }, 'table ' + cfg.table, 60000);
    var dish = await waitFor(function () {
      return Array.prototype.find.call(document.querySelectorAll('[data-testid="menu-item"]'), function (card) {
        return card.textContent.indexOf(cfg.dish) >= 0;
      });
    }, 'the dish ' + cfg.dish, 60000);
    setNetwork(false);
    tableButton.click();
    for (var i = 0; i < cfg.quantity; i += 1) {
      dish.click();
      await page.sleep(30);
    }
    // The preview is reported the moment it appears.
    var shown = new Promise(function (resolve) {
      var observer = new MutationObserver(function () {
        if (byTestId('pos-ticket-preview')) {
          observer.disconnect();
          resolve();
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    await page.click('Place Order');
    await shown;
    reportQueue('PREVIEW');
    await new Promise(function () {});  // the test kills the terminal now
  }

  async function replay() {
    // The interface shows its screens only once the journal is read: by then the queue is restored.
    await waitFor(function () { return document.querySelector('#root > *'); }, 'the interface', 60000);
    reportQueue('restored');
    // The shell listens for the network coming back once it shows the queue's count.
    await waitFor(function () { return /Orders? to Sync/.test(document.body.textContent); }, 'the sync badge', 60000);
    setNetwork(true);
    await waitFor(function () { return queue().length === 0; }, 'the queue to empty', 60000);
    report('synced', queue().length);
  }

  page.runOnLoad(cfg.phase === 'place' ? place : replay);
})();
