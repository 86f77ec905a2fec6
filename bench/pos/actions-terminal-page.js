// Page script of actions.mjs in the terminal: the bench prepends `var ZK_ACTIONS = {...}`, the shared
// terminal page helpers and actions-page.js. Runs the rounds on the POS screen with the saved receipt
// printer, then signs out and in again for each sign-in round; reports every sample as "E2E sample {...}".
(function () {
  'use strict';
  var cfg = ZK_ACTIONS;
  var page = zkTerminalPage;
  page.prepare(cfg, { zk_selected_printer: cfg.printer });
  zkActionBench.install();

  async function run() {
    location.hash = '#/pos';
    for (var i = 0; i < cfg.rounds.length; i += 1) {
      var from = zkActionBench.state.samples.length;
      await zkActionBench.round({ table: cfg.rounds[i][0], target: cfg.rounds[i][1], dishes: cfg.dishes });
      zkActionBench.state.samples.slice(from).forEach(function (sample) {
        page.report('sample', Object.assign({ round: i }, sample));
      });
    }
    for (var j = 0; j < cfg.rounds.length; j += 1) {
      await zkActionBench.signOut();
      var sample = await zkActionBench.signIn(cfg.email, cfg.password);
      page.report('sample', Object.assign({ round: j }, sample));
    }
  }

  page.runOnLoad(run);
})();
