// Injected into the host's page for the benchmark (as ZAYKORA_TEST_PAGE_SCRIPT, at document start):
// reports the wall-clock time of the first script and of the load event.
console.log('BENCH START ' + Date.now());
window.addEventListener('load', function () { console.log('BENCH LOADED ' + Date.now()); });
