// Page script for terminal.test.mjs, injected by the terminal when ZAYKORA_TEST_PAGE_SCRIPT names it
// (a test-only switch). The test prepends `var ZK_POS_TERMINAL = {...}` with this run's service, session,
// printer, log folder and order, and the shared helpers (`zkTerminalPage`). The script takes the order
// through the POS screen the way a waiter does and reports each outcome as a console line
// "E2E <name> <json>" on the terminal's output.
(function () {
  'use strict';
  var cfg = ZK_POS_TERMINAL;
  var page = zkTerminalPage;
  var alerts = page.alerts;
  var report = page.report;
  var sleep = page.sleep;
  var waitFor = page.waitFor;
  var byTestId = page.byTestId;
  var click = page.click;

  // A signed-in session with a saved printer and a log folder.
  page.prepare(cfg, { zk_selected_printer: cfg.printer });

  var previewBox = function () {
    return byTestId('pos-ticket-preview');
  };
  var notices = function () {
    return Array.prototype.slice.call(document.querySelectorAll('[data-testid="notice"]'));
  };
  // What a print answered since `mark`: a notice that was not there (a print that worked), or an alert (a failure).
  var markNow = function () {
    return { notices: notices(), alerts: alerts.length };
  };
  async function nextConfirmation(mark) {
    return waitFor(function () {
      var fresh = notices().find(function (notice) {
        return mark.notices.indexOf(notice) < 0;
      });
      if (fresh) return fresh.textContent;
      return alerts.length > mark.alerts ? alerts[mark.alerts] : null;
    }, 'a print confirmation', 60000);
  }
  async function addItem(name, times) {
    for (var i = 0; i < times; i += 1) {
      (await waitFor(function () {
        return Array.prototype.find.call(document.querySelectorAll('[data-testid="menu-item"]'), function (card) {
          return card.textContent.indexOf(name) >= 0;
        });
      }, 'the menu item ' + name)).click();
      await sleep(30);
    }
  }

  async function run() {
    location.hash = '#/pos';
    (await waitFor(function () {
      return byTestId('pick-table-' + cfg.table);
    }, 'table ' + cfg.table)).click();
    for (var i = 0; i < cfg.items.length; i += 1) await addItem(cfg.items[i][0], cfg.items[i][1]);
    await click('Place Order');
    await waitFor(previewBox, 'the ticket preview');
    report('bill number', byTestId('ticket-info').querySelector('span').textContent.replace('BILL NO: #', ''));

    var mark = markNow();
    await click('Print KOT', previewBox);
    report('kot', await nextConfirmation(mark));
    mark = markNow();
    await click('Print Bill', previewBox);
    report('bill', await nextConfirmation(mark));
    await click('Go Back', previewBox);

    // Payment in cash from the cart, then the paid bill from the preview.
    await click('Complete & Print Bill');
    await click('💵 Cash Payment');
    await waitFor(function () {
      var box = previewBox();
      return box && box.textContent.indexOf('PAID / FINAL') >= 0;
    }, 'the paid bill');
    mark = markNow();
    await click('Print Bill', previewBox);
    report('paid bill', await nextConfirmation(mark));
  }

  page.runOnLoad(run);
})();
