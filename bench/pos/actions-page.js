// In-page half of actions.mjs, the same in Chromium and in the terminal's web view. It presses the POS
// screen's buttons the way a cashier does (element.click(), which runs the handlers at once) and times each
// press to its result on the screen: to the DOM change that shows it ("commit") and to the end of the next
// frame after it, i.e. a requestAnimationFrame callback followed by a message ("frame").
// Blocking dialogs are replaced: alerts are recorded, confirmations say yes, the print dialog is counted.
var zkActionBench = (function () {
  'use strict';
  var DEADLINE_MS = 20000;
  var state = { prints: 0, alerts: [], samples: [] };

  function byTestId(id, within) {
    return (within || document).querySelector('[data-testid="' + id + '"]');
  }
  function all(selector, within) {
    return Array.prototype.slice.call((within || document).querySelectorAll(selector));
  }
  function button(text, within) {
    return (
      all('button', within).find(function (b) {
        return b.textContent.trim() === text && !b.disabled;
      }) || null
    );
  }
  function sleep(ms) {
    return new Promise(function (resolve) {
      setTimeout(resolve, ms);
    });
  }
  async function waitFor(find, what) {
    var end = performance.now() + DEADLINE_MS;
    for (;;) {
      var found = find();
      if (found) return found;
      if (performance.now() > end) throw new Error('timed out waiting for ' + what);
      await sleep(15);
    }
  }

  // Waiters checked after every DOM change and every recorded alert or print.
  var waiters = [];
  function check() {
    waiters.slice().forEach(function (waiter) {
      if (waiter.done()) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve();
      }
    });
  }

  /** Puts the recorders in place; called after anything else that replaces the page's dialogs. */
  function install() {
    new MutationObserver(check).observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
    window.alert = function (message) {
      state.alerts.push(String(message));
      check();
    };
    window.confirm = function () {
      return true;
    };
    window.print = function () {
      state.prints += 1;
      check();
    };
  }

  function nextFrame() {
    return new Promise(function (resolve) {
      requestAnimationFrame(function () {
        var channel = new MessageChannel();
        channel.port1.onmessage = function () {
          resolve(performance.now());
        };
        channel.port2.postMessage(null);
      });
    });
  }

  /** Presses, then waits until `done()` holds; records { action, commit, frame } in ms from the press. */
  function measure(action, press, done) {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () {
        waiters.splice(waiters.indexOf(waiter), 1);
        reject(new Error('no result within ' + DEADLINE_MS + ' ms: ' + action));
      }, DEADLINE_MS);
      var started = performance.now();
      var waiter = {
        done: done,
        resolve: function () {
          clearTimeout(timer);
          var commit = performance.now() - started;
          nextFrame().then(function (at) {
            var sample = { action: action, commit: commit, frame: at - started };
            state.samples.push(sample);
            resolve(sample);
          });
        },
      };
      waiters.push(waiter);
      press();
      check();
    });
  }

  var preview = function () {
    return byTestId('pos-ticket-preview');
  };
  var previewRows = function () {
    var box = preview();
    return box ? all('[data-testid="ticket-lines"] tbody tr', box).length : 0;
  };
  var cartLines = function () {
    return all('[data-testid="cart-line"]').length;
  };
  var cartTable = function () {
    var label = byTestId('cart-table');
    return label ? label.textContent : '';
  };
  var onTable = function (number) {
    return new RegExp('#' + number + '(?!\\d)').test(cartTable()) && !byTestId('cart-loading');
  };
  var pickerShows = function (number, status) {
    var pick = byTestId('pick-table-' + number);
    return !!pick && pick.textContent.indexOf(status) >= 0;
  };
  var menuCard = function (name) {
    return all('[data-testid="menu-item"]').find(function (card) {
      return card.textContent.indexOf(name) >= 0;
    });
  };
  var navLink = function (path) {
    return document.querySelector('a[href="#' + path + '"]');
  };
  var posShown = function () {
    return !!byTestId('pos-screen') && !!document.querySelector('[data-testid="menu-item"]');
  };
  /** The POS screen a cashier can use: the menu and the table picker drawn. */
  var posUsable = function () {
    return !!byTestId('pos-screen') && !!document.querySelector('[data-testid="menu-item"]') && !!document.querySelector('[data-testid^="pick-table-"]');
  };

  async function closePreview() {
    var box = preview();
    if (!box) return;
    (await waitFor(function () {
      return button('Go Back', box) || button('Close', box);
    }, 'the preview to be idle')).click();
    await waitFor(function () {
      return !preview();
    }, 'the preview to close');
  }

  async function openPicker() {
    if (!byTestId('table-picker')) byTestId('table-button').click();
    await waitFor(function () {
      return byTestId('table-picker');
    }, 'the table picker');
  }

  /**
   * One round on tables `table` and `target` (both empty at the start, the screen on the POS with the
   * picker open): pick, add, place, update, print KOT, move to `target`, bill preview, pay cash, floor.
   */
  async function round(cfg) {
    var table = cfg.table;
    var target = cfg.target;
    await waitFor(posShown, 'the POS screen');
    await openPicker();
    var pick = await waitFor(function () {
      return byTestId('pick-table-' + table);
    }, 'table ' + table);
    await measure('pick a table', function () {
      pick.click();
    }, function () {
      return !byTestId('table-picker') && onTable(table);
    });

    var dish = await waitFor(function () {
      return menuCard(cfg.dishes[0]);
    }, 'the first dish');
    await measure('add a dish', function () {
      dish.click();
    }, function () {
      return cartLines() === 1;
    });

    await measure('place', function () {
      button('Place Order').click();
    }, function () {
      return previewRows() === 1;
    });
    await closePreview();

    // A cashier adds the next dish once the table's order shows in the cart.
    await waitFor(function () {
      return cartLines() === 1 && !byTestId('cart-loading');
    }, 'the placed order in the cart');
    menuCard(cfg.dishes[1]).click();
    await waitFor(function () {
      return cartLines() === 2 && button('Update Order');
    }, 'the second dish in the cart');
    await measure('update', function () {
      button('Update Order').click();
    }, function () {
      return previewRows() === 2;
    });

    var printKot = await waitFor(function () {
      return button('Print KOT', preview());
    }, 'the preview to be idle');
    var printsBefore = state.prints;
    var alertsBefore = state.alerts.length;
    await measure('print KOT', function () {
      printKot.click();
    }, function () {
      return state.prints > printsBefore || state.alerts.slice(alertsBefore).some(function (text) {
        return text.indexOf('KOT') >= 0;
      });
    });
    await closePreview();

    await openPicker();
    byTestId('pick-table-' + table).click();
    (await waitFor(function () {
      return button('Transfer Table');
    }, 'the occupied-table dialog')).click();
    var candidate = await waitFor(function () {
      return byTestId('transfer-table-' + target);
    }, 'the transfer target');
    await measure('move a table', function () {
      candidate.click();
    }, function () {
      return !byTestId('transfer-dialog') && !byTestId('occupied-dialog') && onTable(target) && cartTable().indexOf('Adding to Order') >= 0 && cartLines() === 2;
    });

    await openPicker();
    byTestId('pick-table-' + target).click();
    var bill = await waitFor(function () {
      return button('Get Bill / Preview');
    }, 'the occupied-table dialog');
    await measure('bill preview', function () {
      bill.click();
    }, function () {
      return previewRows() === 2;
    });
    await closePreview();

    (await waitFor(function () {
      return onTable(target) && button('Complete & Print Bill');
    }, 'the payment button')).click();
    var cash = await waitFor(function () {
      return button('💵 Cash Payment');
    }, 'the payment dialog');
    await measure('complete a payment', function () {
      cash.click();
    }, function () {
      var box = preview();
      return !!box && box.textContent.indexOf('PAID / FINAL') >= 0 && pickerShows(target, 'Empty');
    });
    await closePreview();

    await measure('floor after a payment', function () {
      navLink('/tables').click();
    }, function () {
      return all('[data-testid="table-tile"]').some(function (tile) {
        var label = byTestId('table-label', tile);
        return label && label.textContent.trim() === String(target) && tile.getAttribute('data-status') === 'EMPTY';
      });
    });
    navLink('/pos').click();
    await waitFor(posShown, 'the POS screen again');
    return state.samples;
  }

  function fill(id, value) {
    var input = document.getElementById(id);
    var setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }

  /** From the login screen: the sign-in press to a POS screen the cashier can use. */
  async function signIn(email, password) {
    await waitFor(function () {
      return document.getElementById('login-email');
    }, 'the login screen');
    fill('login-email', email);
    fill('login-password', password);
    var submit = await waitFor(function () {
      var b = document.querySelector('button[type="submit"]');
      return b && !b.disabled && document.getElementById('login-password').value === password ? b : null;
    }, 'the sign-in button');
    return measure('sign-in to the POS', function () {
      submit.click();
    }, posUsable);
  }

  async function signOut() {
    (await waitFor(function () {
      return button('Logout Account');
    }, 'the sign-out button')).click();
    await waitFor(function () {
      return document.getElementById('login-email');
    }, 'the login screen');
  }

  return { install: install, state: state, round: round, signIn: signIn, signOut: signOut, waitFor: waitFor, posUsable: posUsable };
})();
