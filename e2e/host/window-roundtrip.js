// Test-only page script for run-window-e2e.sh, injected by the host when ZAYKORA_TEST_PAGE_SCRIPT
// names this file. It runs at document start, after the host's globals and before the page's own
// scripts, and reports through the console (written to the host's output in that mode).
(function () {
  'use strict';
  function report(name, value) {
    console.log('E2E ' + name + ' ' + JSON.stringify(value));
  }

  // Before any page script: exactly the host's two globals.
  report('globals', Object.getOwnPropertyNames(window).filter(function (n) { return n.indexOf('__') === 0; }).sort());
  report('metadata', window.__HOST_INTERNALS__.metadata);

  function settle(promise) {
    return promise.then(
      function (value) { return { ok: value }; },
      function (reason) { return { rejected: reason, type: typeof reason }; });
  }

  // Events as the host delivers them: every listener gets {event, payload} until it unsubscribes.
  function listenTwice() {
    var seen = [];
    var listen = window.__HOST__.event.listen;
    return Promise.all([
      listen('update-progress', function (e) { seen.push('a ' + JSON.stringify(e)); }),
      listen('update-progress', function (e) { seen.push('b ' + e.payload.downloaded); }),
      listen('other-event', function () { seen.push('other'); }),
    ]).then(function (unlisten) {
      var deliver = window.__HOST_INTERNALS__.receiveEvent;
      deliver('update-progress', { downloaded: 1, total: null, percent: 0 });
      unlisten[0]();
      deliver('update-progress', { downloaded: 2, total: 4, percent: 50 });
      report('events', seen);
    });
  }

  // An invocation posted straight to the message handler from a frame that is not the interface's main frame.
  function invokeFromAFrame() {
    return new Promise(function (resolve) {
      window.addEventListener('message', function (event) {
        if (event.data && 'frame' in event.data) resolve(event.data.frame);
      });
      var frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.srcdoc = '<script>' +
        'var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zaykoraInvoke;' +
        'if (!h) parent.postMessage({ frame: "no handler" }, "*");' +
        'else h.postMessage({ command: "get_app_version", args: "{}" }).then(' +
        '  function (r) { parent.postMessage({ frame: r }, "*"); },' +
        '  function (e) { parent.postMessage({ frame: "rejected " + e }, "*"); });' +
        '</scr' + 'ipt>';
      document.body.appendChild(frame);
    });
  }

  // Links that leave the interface are refused or handed to the desktop's handler; the page stays. The links
  // followed here are followed by script; the ones shown at the end are clicked for real by the test, which
  // then clicks "report".
  function leaveTheInterface() {
    var marker = 'page ' + Math.random();
    window.zkE2eMarker = marker;
    ['file:///etc/hostname', 'ftp://zaykora.example/x', 'tel:+911234567890', 'https://zaykora.example/help']
      .forEach(function (href) {
        var a = document.createElement('a');
        a.href = href;
        document.body.appendChild(a);
        a.click();
        a.remove();
      });
    return invokeFromAFrame().then(function (answer) {
      report('framed invocation', answer);
      return new Promise(function (resolve) {
        var box = document.createElement('div');
        box.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;background:#fff;margin:0;padding:0';
        var cell = 'display:block;width:300px;height:40px;margin:0;padding:0;border:0';
        box.innerHTML =
          '<a href="mailto:support@zaykora.example?subject=Help" style="' + cell + '">mail</a>' +
          '<a href="https://zaykora.example/new" target="_blank" style="' + cell + '">new window</a>' +
          '<button id="zk-report" style="' + cell + '">report</button>';
        document.body.appendChild(box);
        document.getElementById('zk-report').addEventListener('click', function () {
          report('stayed', { origin: location.origin, marker: window.zkE2eMarker === marker });
          resolve();
        });
        console.log('E2E LINKS READY');
      });
    });
  }

  window.addEventListener('load', function () {
    var invoke = window.__HOST__.core.invoke;
    var stored = localStorage.getItem('zk_e2e_marker');
    report('stored', stored);
    if (stored === null) localStorage.setItem('zk_e2e_marker', 'written by the first run');

    // Waits until the interface has rendered into #root (or gives up after 60 s, reported as not rendered).
    var rendered = new Promise(function (resolve) {
      var root = document.getElementById('root');
      if (root.children.length > 0) return resolve();
      var observer = new MutationObserver(function () {
        if (root.children.length === 0) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(root, { childList: true });
      setTimeout(function () { observer.disconnect(); resolve(); }, 60000);
    });
    Promise.all([
      rendered,
      settle(invoke('get_app_version')),
      settle(invoke('NoSuch', {})),
      settle(invoke('save_csv_file', { content: 'x' })),
      settle(invoke('save_csv_file', new Uint8Array([1, 2]))),
      settle(invoke('print_kot_local', { args: { printer_name: 'P', order_json: '{}', gst_percent: '5' } })),
      window.__HOST__.event.listen('update-progress', function () {}),
      fetch('/settings').then(function (r) { return r.text(); }),
      fetch('/logo.png').then(function (r) { return r.headers.get('content-type'); }),
      // Runs on the background pool; answered from there whether or not a cloud service is reachable.
      settle(invoke('check_update_available')),
    ]).then(function (r) {
      report('page', { url: location.origin + location.pathname, title: document.title, rendered: document.getElementById('root').children.length > 0 });
      report('window', { inner: innerWidth + 'x' + innerHeight, position: screenX + ',' + screenY });
      report('get_app_version', r[1]);
      report('unknown command', r[2]);
      report('missing key', r[3]);
      report('bytes payload', r[4]);
      report('gst_percent text', r[5]);
      report('unlisten', typeof r[6]);
      report('client route', r[7].slice(0, 15).toLowerCase());
      report('logo type', r[8]);
      report('background command answered', 'ok' in r[9] || typeof r[9].rejected === 'string');
      r[6]();
      return listenTwice();
    }).then(function () {
      if (stored === null) return leaveTheInterface();
    }).then(function () {
      console.log('E2E DONE');
    }, function (error) {
      console.log('E2E FAILED ' + error);
    });
  });
})();
