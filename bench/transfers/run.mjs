// The host's memory around page requests that are given up: the page opens 30 requests whose
// bodies never end, leaves them unread and then cancels them, a few rounds over. Prints the host
// process's resident memory idle, with the bodies open and once they are cancelled; the goal is
// that cancelling gives the memory back, near the idle figure of the same run.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildPageScript } from '../../e2e/support/pageScript.mjs';
import { EMBEDDED_ORIGIN, launchApp } from '../../e2e/support/app.mjs';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import { hostProcesses } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const BODIES = 30;
const ROUNDS = 3;
/** Loopback addresses the bodies are spread over, so that all of them are open at once within
 * the host's connections per host. */
const HOSTS = ['127.0.0.1', '127.0.0.2', '127.0.0.3', '127.0.0.4', '127.0.0.5'];
const PIECE = Buffer.alloc(64 * 1024, 0x5a);
const QUIET_SCREEN = '/settings';
/** Rest before a memory reading, so the host has taken in or let go what it will. */
const REST_MS = 3000;
const AFTER_CANCEL_GOAL = 1.1;
const OUT = mkdtempSync(join(tmpdir(), 'sorvani-bench-transfers-'));

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

/** A self-signed certificate for the loopback addresses; its file is also the one to trust. */
function makeCertificate() {
  const key = join(OUT, 'server.key');
  const cert = join(OUT, 'server.pem');
  const names = HOSTS.map((host) => `IP:${host}`).join(',');
  execFileSync(
    'openssl',
    [
      ...['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'],
      ...['-keyout', key, '-out', cert, '-days', '1', '-subj', `/CN=${HOSTS[0]}`],
      ...['-addext', `subjectAltName=${names}`],
    ],
    { stdio: 'ignore' },
  );
  return { key: readFileSync(key), cert: readFileSync(cert), caFile: cert };
}

/** Answers every request with a body that goes on until the client leaves. */
function endlessBody(request, response) {
  response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
  const pump = () => {
    while (!response.destroyed && response.write(PIECE)) {
      // until the socket's buffer is full
    }
  };
  response.on('drain', pump);
  pump();
}

/** One server on the same free port of every loopback address; answers the port and stop(). */
async function serveEverywhere(certificate) {
  const servers = [];
  let port = 0;
  for (const host of HOSTS) {
    const server = createServer(certificate, endlessBody);
    await new Promise((listening) => server.listen(port, host, listening));
    port = server.address().port;
    servers.push(server);
  }
  return {
    port,
    stop: () =>
      Promise.all(
        servers.map((server) => {
          server.closeAllConnections();
          return new Promise((closed) => server.close(closed));
        }),
      ),
  };
}

/** The host process's resident memory in KiB. */
function hostRss() {
  const [pid] = hostProcesses();
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]);
}

async function inPage(driver, method, ...args) {
  const value = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve(window.__sorvaniTransfersBench.${method}(...Array.from(arguments).slice(0, -1)))
       .then(done, (e) => done({ thrown: String(e) }));`,
    ...args,
  );
  if (value?.thrown) throw new Error(`${method}: ${value.thrown}`);
  return value;
}

const desktop = await startDesktop();
const certificate = makeCertificate();
const servers = await serveEverywhere(certificate);
let app;
try {
  const bundle = await buildPageScript('bench/transfers/entry.ts', 'transfersBench');
  app = await launchApp({ env: { ...desktop.env, SSL_CERT_FILE: certificate.caFile } });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 60_000 });
  await driver.get(`${EMBEDDED_ORIGIN}${QUIET_SCREEN}`);
  await pause(REST_MS);
  await driver.executeScript(bundle);

  const idle = hostRss();
  const urls = Array.from(
    { length: BODIES },
    (_, i) => `https://${HOSTS[i % HOSTS.length]}:${servers.port}/endless/${i}`,
  );
  // What the allocator keeps varies from one round to the next: the highest of a few rounds.
  let held = 0;
  let after = 0;
  for (let round = 1; round <= ROUNDS; round++) {
    const opened = await inPage(driver, 'openBodies', urls);
    if (opened !== BODIES) throw new Error(`${opened} of ${BODIES} bodies opened`);
    await pause(REST_MS);
    const open = hostRss();
    await inPage(driver, 'cancelBodies');
    await pause(REST_MS);
    const cancelled = hostRss();
    console.log(`  round ${round}: bodies open ${mib(open)}, cancelled ${mib(cancelled)}`);
    held = Math.max(held, open);
    after = Math.max(after, cancelled);
  }

  console.log(
    `host resident memory: idle ${mib(idle)}, ${BODIES} endless bodies open and unread ` +
      `${mib(held)}, after cancelling them ${mib(after)} (${(after / idle).toFixed(2)} × idle; ` +
      `goal ≤ ${AFTER_CANCEL_GOAL}; highest of ${ROUNDS} rounds)`,
  );
  const record = (figure, kib, goal) =>
    recordFigure({
      bench: 'transfers',
      figure,
      value: kib / 1024,
      unit: 'MiB',
      baseline: { name: 'idle', value: idle / 1024 },
      ...(goal && { maxRatio: goal }),
    });
  record(`host memory after ${BODIES} cancelled endless bodies`, after, AFTER_CANCEL_GOAL);
  record(`host memory with ${BODIES} endless bodies unread`, held);
} finally {
  await app?.quit();
  await servers.stop();
  await desktop.stop();
  rmSync(OUT, { recursive: true, force: true });
}
