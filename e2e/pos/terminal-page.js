// Page script for terminal.test.mjs, injected by the terminal when ZAYKORA_TEST_PAGE_SCRIPT names it
// (a test-only switch). The test prepends `var ZK_POS_TERMINAL = {...}` with this run's service, session,
// printer, log folder and order. The script takes the order through the POS screen the way a waiter
// does and reports each outcome as a console line "E2E <name> <json>" on the terminal's output.
(function () {
  'use strict';
  var cfg = ZK_POS_TERMINAL;
  function report(name, value) {
    console.log('E2E ' + name + ' ' + JSON.stringify(value));
  }

  // A signed-in session with a saved printer and a log folder, in place before the interface starts.
  if (!localStorage.getItem('token')) {
    localStorage.setItem('token', cfg.token);
    localStorage.setItem(
      'pos-storage',
      JSON.stringify({ state: { user: cfg.user, currentOrder: [], localOrdersPath: cfg.folder }, version: 0 }),
    );
    localStorage.setItem('zk_selected_printer', cfg.printer);
  }

  // The service address is fixed when the terminal is built; send the calls to this run's service.
  var open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function () {
    var args = Array.prototype.slice.call(arguments);
    args[1] = String(args[1]).replace(/^https?:\/\/[^/]+\/api(?=[/?]|$)/, cfg.apiUrl);
    return open.apply(this, args);
  };

  // Blocking dialogs would stop the page: record them, and say yes to confirmations.
  var alerts = [];
  window.alert = function (message) {
    alerts.push(String(message));
    report('alert', String(message));
  };
  window.confirm = function (message) {
    report('confirm', String(message));
    return true;
  };
  window.print = function () {
    report('browser print', null);
  };

  function sleep(ms) {
    return new Promise(function (resolve) {
      setTimeout(resolve, ms);
    });
  }
  async function waitFor(find, what, ms) {
    var end = Date.now() + (ms || 20000);
    for (;;) {
      var found = find();
      if (found) return found;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
      await sleep(50);
    }
  }
  function byTestId(id) {
    return document.querySelector('[data-testid="' + id + '"]');
  }
  function button(text, within) {
    var buttons = (within || document).querySelectorAll('button');
    for (var i = 0; i < buttons.length; i += 1) {
      if (buttons[i].textContent.trim() === text && !buttons[i].disabled) return buttons[i];
    }
    return null;
  }
  async function click(text, within) {
    (await waitFor(function () {
      return button(text, within && within());
    }, 'button "' + text + '"')).click();
  }
  var previewBox = function () {
    return byTestId('pos-ticket-preview');
  };
  async function nextAlert(from) {
    return waitFor(function () {
      return alerts.length > from ? alerts[from] : null;
    }, 'an alert', 60000);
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

    var from = alerts.length;
    await click('Print KOT', previewBox);
    report('kot', await nextAlert(from));
    from = alerts.length;
    await click('Print Bill', previewBox);
    report('bill', await nextAlert(from));
    await click('Go Back', previewBox);

    // Payment in cash from the cart, then the paid bill from the preview.
    await click('Complete & Print Bill');
    await click('💵 Cash Payment');
    await waitFor(function () {
      var box = previewBox();
      return box && box.textContent.indexOf('PAID / FINAL') >= 0;
    }, 'the paid bill');
    from = alerts.length;
    await click('Print Bill', previewBox);
    report('paid bill', await nextAlert(from));
  }

  window.addEventListener('load', function () {
    run().then(
      function () {
        console.log('E2E DONE');
      },
      function (error) {
        console.log('E2E FAILED ' + (error && error.message ? error.message : error));
      },
    );
  });
})();
