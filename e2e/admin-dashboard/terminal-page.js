// Page script for terminal.test.mjs, injected by the terminal when ZAYKORA_TEST_PAGE_SCRIPT names it
// (a test-only switch). The test prepends `var ZK_TERMINAL_E2E = {...}` with this run's service, session,
// printer, menu item, the steps to take and, when the folder dialog is not one of them, the log folder
// to start with, and the shared helpers (`zkTerminalPage`). The script drives the interface the way a
// user would and reports each outcome as a console line "E2E <name> <json>", which the terminal writes
// to its output in that mode.
(function () {
  'use strict';
  var cfg = ZK_TERMINAL_E2E;
  var page = zkTerminalPage;
  var alerts = page.alerts;
  var report = page.report;
  var waitFor = page.waitFor;
  var byTestId = page.byTestId;
  var enabledButton = page.enabledButton;
  var click = page.click;

  // The signed-in session.
  page.prepare(cfg);

  function waitAlert(prefix) {
    return waitFor(function () {
      return alerts.find(function (a) {
        return a.indexOf(prefix) === 0;
      });
    }, 'an alert starting "' + prefix + '"', 60000);
  }

  async function choosePrinter() {
    // Settings › Printer: detect, pick this run's printer, save it.
    location.hash = '#/settings';
    await click('🖨️ Printer');
    await click('Auto-Detect Printers');
    var radios = await waitFor(function () {
      var found = document.querySelectorAll('[role="radio"]');
      return found.length ? found : null;
    }, 'the printer list');
    report('printers', Array.prototype.map.call(radios, function (r) {
      return r.textContent.replace(/Selected$/, '').trim();
    }));
    report('detect message', byTestId('printer-message').textContent);
    Array.prototype.find.call(radios, function (r) {
      return r.textContent.indexOf(cfg.printer) === 0;
    }).click();
    await click('Save Printer');
    report('stored printer', localStorage.getItem('zk_selected_printer'));
    report('save message', byTestId('printer-message').textContent);
  }

  async function chooseFolder() {
    // Settings › Terminal: the folder dialog, answered by the test.
    location.hash = '#/settings';
    await click('Terminal Settings');
    await waitFor(function () {
      return enabledButton('Browse Folder');
    }, 'Browse Folder');
    report('folder dialog', null);
    await click('Browse Folder');
    await waitAlert('Success! Selected local storage directory: ');
    report('folder', JSON.parse(localStorage.getItem('pos-storage')).state.localOrdersPath);
    report('folder line', byTestId('log-folder').textContent);
  }

  async function printKot() {
    // POS: an order on the table, then its kitchen ticket to the saved printer.
    location.hash = '#/pos';
    await waitFor(function () {
      return byTestId('pos-screen');
    }, 'the POS screen');
    if (!byTestId('table-picker')) (await waitFor(function () {
      return byTestId('table-button');
    }, 'the table button')).click();
    (await waitFor(function () {
      return byTestId('pick-table-' + cfg.table);
    }, 'table ' + cfg.table)).click();
    (await waitFor(function () {
      return Array.prototype.find.call(document.querySelectorAll('[data-testid="menu-item"]'), function (card) {
        return card.textContent.indexOf(cfg.item) >= 0;
      });
    }, 'the menu item')).click();
    await click('Place Order');
    await waitFor(function () {
      return byTestId('pos-ticket-preview');
    }, 'the ticket preview');
    await click('Print KOT', function () {
      return byTestId('pos-ticket-preview');
    });
    // A print that worked is confirmed by a notice; a failure is an alert.
    report('kot', await waitFor(function () {
      var notice = Array.prototype.find.call(document.querySelectorAll('[data-testid="notice"]'), function (n) {
        return n.textContent.indexOf('KOT') >= 0;
      });
      if (notice) return notice.textContent;
      return alerts.find(function (a) {
        return a.indexOf('KOT') >= 0;
      });
    }, 'the KOT outcome', 60000));
  }

  var steps = { printer: choosePrinter, folder: chooseFolder, kot: printKot };
  async function run() {
    for (var i = 0; i < cfg.steps.length; i += 1) await steps[cfg.steps[i]]();
  }

  page.runOnLoad(run);
})();
