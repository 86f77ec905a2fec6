// Shared part of the terminal tests' page scripts, placed by TerminalRig.writePageScript between the
// run's config and the test's own script. The test's script calls `zkTerminalPage.prepare(cfg)` at once,
// drives the interface the way a user would and reports each outcome as a console line
// "E2E <name> <json>", which the terminal writes to its output in that mode.
var zkTerminalPage = (function () {
  'use strict';
  var alerts = [];
  function report(name, value) {
    console.log('E2E ' + name + ' ' + JSON.stringify(value));
  }

  /**
   * The signed-in session (with `storage`'s further items) in place before the interface starts, its
   * calls sent to this run's service, and blocking dialogs recorded instead of shown.
   */
  function prepare(cfg, storage) {
    if (!localStorage.getItem('token')) {
      localStorage.setItem('token', cfg.token);
      localStorage.setItem(
        'pos-storage',
        JSON.stringify({ state: { user: cfg.user, currentOrder: [], localOrdersPath: cfg.folder || null }, version: 0 }),
      );
      Object.keys(storage || {}).forEach(function (key) {
        localStorage.setItem(key, storage[key]);
      });
    }

    // The interface's service address is fixed when the terminal is built; send its calls to this
    // run's service on its free port.
    var open = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function () {
      var args = Array.prototype.slice.call(arguments);
      args[1] = String(args[1]).replace(/^https?:\/\/[^/]+\/api(?=[/?]|$)/, cfg.apiUrl);
      return open.apply(this, args);
    };

    // Blocking dialogs would stop the page: record them, and say yes to confirmations.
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
  }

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
  function enabledButton(text, within) {
    var buttons = (within || document).querySelectorAll('button');
    for (var i = 0; i < buttons.length; i += 1) {
      if (buttons[i].textContent.trim() === text && !buttons[i].disabled) return buttons[i];
    }
    return null;
  }
  async function click(text, within) {
    (await waitFor(function () {
      return enabledButton(text, within && within());
    }, 'button "' + text + '"')).click();
  }

  /** Runs `run` once the page has loaded and reports "E2E DONE" or "E2E FAILED <why>". */
  function runOnLoad(run) {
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
  }

  return {
    alerts: alerts,
    report: report,
    prepare: prepare,
    sleep: sleep,
    waitFor: waitFor,
    byTestId: byTestId,
    enabledButton: enabledButton,
    click: click,
    runOnLoad: runOnLoad,
  };
})();
