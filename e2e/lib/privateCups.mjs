// A private CUPS scheduler with a raw queue sending to a loopback socket printer, for driving the real
// terminal's printing in browser-level tests. Everything lives in a temp folder and stops by pid.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CUPSD = ['/usr/sbin/cupsd', '/usr/bin/cupsd'].find((path) => existsSync(path)) ?? null;
const LPADMIN = ['/usr/sbin/lpadmin', '/usr/bin/lpadmin'].find((path) => existsSync(path)) ?? null;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function socketAnswers(path) {
  return new Promise((resolve) => {
    const socket = createConnection(path);
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/** A loopback listener standing in for a network thermal printer; collects each connection's bytes. */
export async function startSocketPrinter() {
  const jobs = [];
  const server = createServer((connection) => {
    const chunks = [];
    connection.on('data', (chunk) => chunks.push(chunk));
    connection.on('end', () => jobs.push(Buffer.concat(chunks)));
    connection.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    uri: `socket://127.0.0.1:${server.address().port}`,
    jobs,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** Starts cupsd from its own folder on a Unix socket; answers { socket, addRawQueue(name, uri), stop() }. */
export async function startPrivateCups() {
  if (!CUPSD || !LPADMIN) throw new Error('CUPS (cupsd, lpadmin) is not installed');
  const folder = mkdtempSync(join(tmpdir(), 'zk-cupsd-'));
  // The backend runs as the unprivileged "lp" user and must reach the spool files.
  chmodSync(folder, 0o755);
  for (const sub of ['root', 'spool', 'tmp', 'cache', 'state', 'log']) {
    mkdirSync(join(folder, sub));
    chmodSync(join(folder, sub), 0o755);
  }
  const socket = join(folder, 'cups.sock');
  writeFileSync(
    join(folder, 'cups-files.conf'),
    [
      `ServerRoot ${folder}/root`,
      `RequestRoot ${folder}/spool`,
      `TempDir ${folder}/tmp`,
      `CacheDir ${folder}/cache`,
      `StateDir ${folder}/state`,
      `AccessLog ${folder}/log/access_log`,
      `ErrorLog ${folder}/log/error_log`,
      `PageLog ${folder}/log/page_log`,
      'FileDevice Yes',
      'SystemGroup root',
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(folder, 'cupsd.conf'),
    [
      `Listen ${socket}`,
      'Listen 127.0.0.1:0',
      'Browsing No',
      'WebInterface No',
      'DefaultAuthType None',
      'LogLevel warn',
      'JobRetryInterval 1',
      '<Location />\n  Order allow,deny\n  Allow all\n</Location>',
      '<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>',
      '',
    ].join('\n'),
  );
  const child = spawn(CUPSD, ['-f', '-c', join(folder, 'cupsd.conf'), '-s', join(folder, 'cups-files.conf')], {
    stdio: 'ignore',
  });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await Promise.race([ended, sleep(5000)]);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    }
    rmSync(folder, { recursive: true, force: true });
  };
  for (let i = 0; ; i += 1) {
    if (await socketAnswers(socket)) break;
    if (child.exitCode !== null || i > 1000) {
      await stop();
      throw new Error('cupsd did not start');
    }
    await sleep(10);
  }
  return {
    socket,
    addRawQueue(name, uri) {
      const result = spawnSync(LPADMIN, ['-h', socket, '-p', name, '-E', '-v', uri], { timeout: 15000 });
      if (result.status !== 0) throw new Error(`lpadmin failed: ${result.stderr}`);
    },
    stop,
  };
}
