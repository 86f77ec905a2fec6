// The real terminal under a private Xvfb display, with a private CUPS scheduler and the real cloud
// service, for the browser-level terminal tests. Each run gets a page script (shared helpers plus the
// test's own steps) and its own folders; every child is stopped by pid at the end.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startService, withTimeout } from './harness.mjs';
import { CUPSD, startPrivateCups, startSocketPrinter } from './privateCups.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const HOST_BIN = process.env.ZK_HOST_BIN || resolve(here, '../../build/zaykora');
const XVFB = '/usr/bin/Xvfb';
const PAGE_HELPERS = join(here, 'terminal-page-helpers.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** What this machine lacks to run the terminal; `extra` adds [present, what] pairs of the test's own. */
export function missingForTerminal(extra = []) {
  return [
    [existsSync(HOST_BIN), `terminal binary ${HOST_BIN} (set ZK_HOST_BIN)`],
    [CUPSD !== null, 'cupsd'],
    [existsSync(XVFB), 'Xvfb'],
    ...extra,
  ]
    .filter(([present]) => !present)
    .map(([, what]) => what);
}

/** Sends a signal to a process group; answers whether the group still existed. */
function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
    return true;
  } catch {
    return false;
  }
}

/**
 * The service, a socket printer behind a private CUPS queue, an Xvfb display and a work folder. Fields
 * are set as `start` goes, so `stop` cleans up after a start that failed part way.
 */
export class TerminalRig {
  #started = [];

  constructor(workPrefix) {
    this.workPrefix = workPrefix;
  }

  /** Starts everything; `prepare(service)` seeds the service and its answer becomes `seed`. */
  async start({ queue, prepare }) {
    this.work = mkdtempSync(join(tmpdir(), this.workPrefix));
    // The terminal's page origin must be allowed by the service.
    this.service = await startService({ extraArgs: ['--cors-origins', 'zaykora://localhost'] });
    this.seed = await prepare(this.service);
    this.printer = await startSocketPrinter();
    this.cups = await startPrivateCups();
    this.cups.addRawQueue(queue, this.printer.uri);
    this.display = await this.#startXvfb();
    return this;
  }

  async stop() {
    for (const child of this.#started.reverse()) await this.stopChild(child);
    await this.cups?.stop();
    await this.printer?.close();
    await this.service?.stop();
    if (this.work) rmSync(this.work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }); // web processes may still be writing their caches
  }

  /**
   * Starts a child in its own process group, stopped by pid at the end together with the processes it
   * started (the terminal's web processes).
   */
  startChild(command, args, options) {
    const child = spawn(command, args, { ...options, detached: true });
    this.#started.push(child);
    return child;
  }

  async stopChild(child) {
    if (child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await Promise.race([ended, sleep(10000)]);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    }
    // The rest of its group (web processes still writing their caches) goes too before the work folder is removed.
    for (let i = 0; i < 50 && signalGroup(child.pid, 'SIGTERM'); i++) await sleep(100);
    signalGroup(child.pid, 'SIGKILL');
  }

  /**
   * Writes `dir`/page.js: `var <name> = <config>;`, the shared page helpers, then the test's own
   * `pageFile`. Answers its path.
   */
  writePageScript(dir, name, config, pageFile) {
    const script = join(dir, 'page.js');
    writeFileSync(script, `var ${name} = ${JSON.stringify(config)};\n${readFileSync(PAGE_HELPERS, 'utf8')}\n${readFileSync(pageFile, 'utf8')}`);
    return script;
  }

  /**
   * Starts the terminal with its home, XDG folders and temp folder under `dir`, on this display and
   * scheduler, running `script`; `env` adds to or overrides that. The child's `output` collects its
   * stdout and stderr.
   */
  startHost({ dir, script, env = {} }) {
    const host = this.startChild(HOST_BIN, [], {
      env: {
        PATH: process.env.PATH,
        DISPLAY: this.display,
        HOME: join(dir, 'home'),
        XDG_DATA_HOME: join(dir, 'data'),
        XDG_CACHE_HOME: join(dir, 'cache'),
        XDG_CONFIG_HOME: join(dir, 'config'),
        XDG_RUNTIME_DIR: dir,
        TMPDIR: dir,
        NO_AT_BRIDGE: '1',
        GSETTINGS_BACKEND: 'memory',
        CUPS_SERVER: this.cups.socket,
        ZAYKORA_TEST_PAGE_SCRIPT: script,
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    host.output = '';
    host.stdout.on('data', (chunk) => (host.output += chunk));
    host.stderr.on('data', (chunk) => (host.output += chunk));
    return host;
  }

  async #startXvfb() {
    const xvfb = this.startChild(XVFB, ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let number = '';
    await withTimeout(
      new Promise((resolveNumber, reject) => {
        xvfb.stdio[3].on('data', (chunk) => {
          number += chunk;
          if (number.includes('\n')) resolveNumber();
        });
        xvfb.once('exit', () => reject(new Error('Xvfb ended at start')));
      }),
      15000,
      'Xvfb to report its display',
    );
    return `:${number.trim()}`;
  }
}
