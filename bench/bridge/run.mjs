// Cost of the command bridge inside the real application under Xvfb: the round trip of a small
// command, and a 500 KiB body fetched through the host's HTTP service from a loopback HTTPS
// server, against plain libcurl (bench/bridge/curl_fetch.cpp, compiled here) fetching the same
// page in the same run. The web view's own fetch of the same bytes over loopback HTTP is timed
// too, as the floor of moving a body into the page. Prints medians, the ratios, and where one
// host fetch spends its time.
import { execFile, execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { buildPageScript } from '../../e2e/support/pageScript.mjs';
import { EMBEDDED_ORIGIN, launchApp } from '../../e2e/support/app.mjs';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import { recordFigure } from '../summary.mjs';

const ROUND_TRIP_COMMAND = 'notification.isPermissionGranted';
const QUIET_SCREEN = '/settings';
const BATCHES = 50;
const BATCH_SIZE = 10;
const BODY_SIZE = 500 * 1024;
const ROUNDS = 5;
const FETCHES_PER_ROUND = 20;
const TRACED_FETCHES = 20;
const ROUND_TRIP_GOAL_MS = 0.5;
const HOST_PER_PAGE_GOAL = 1.0;
const HOST_PER_LIBCURL_GOAL = 5;
const OUT = mkdtempSync(join(tmpdir(), 'sorvani-bench-bridge-'));

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const p95 = (values) => sorted(values)[Math.ceil(values.length * 0.95) - 1];
const mean = (values) => values.reduce((a, b) => a + b) / values.length;
const ms = (value) => `${value.toFixed(2)} ms`;

/** A self-signed certificate for 127.0.0.1; its file is also the one the clients trust. */
function makeCertificate() {
  const key = join(OUT, 'server.key');
  const cert = join(OUT, 'server.pem');
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  execFileSync(
    'openssl',
    [
      ...['req', '-x509', ...ec, '-keyout', key, '-out', cert, '-days', '1'],
      ...['-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
    ],
    { stdio: 'ignore' },
  );
  return { key: readFileSync(key), cert: readFileSync(cert), caFile: cert };
}

/** Serves `body` at /body on a loopback port of `server`; answers its URL and a stop function. */
function serveBody(server, scheme, body) {
  server.on('request', (request, response) => {
    if (request.url !== '/body') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': 'application/octet-stream',
      'Content-Length': body.length,
      'Access-Control-Allow-Origin': EMBEDDED_ORIGIN,
    });
    response.end(body);
  });
  return new Promise((resolveServer) => {
    server.listen(0, '127.0.0.1', () =>
      resolveServer({
        url: `${scheme}://127.0.0.1:${server.address().port}/body`,
        stop: () => {
          server.closeAllConnections();
          return new Promise((closed) => server.close(closed));
        },
      }),
    );
  });
}

function compileBaseline() {
  const binary = join(OUT, 'curl_fetch');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'libcurl'], { encoding: 'utf8' });
  const source = 'bench/bridge/curl_fetch.cpp';
  execFileSync('g++', ['-O2', '-std=c++20', '-o', binary, source, ...flags.trim().split(/\s+/)]);
  return binary;
}

/**
 * The mean milliseconds of `count` libcurl fetches after one untimed warm-up. Run without
 * blocking: the server answers from this very process.
 */
async function baselineFetches(binary, url, caFile, count) {
  const { stdout } = await promisify(execFile)(binary, [url, caFile, String(count)]);
  const times = stdout
    .trim()
    .split('\n')
    .map((line) => {
      const [took, size] = line.split(' ').map(Number);
      if (size !== BODY_SIZE) throw new Error(`libcurl got ${size} bytes, expected ${BODY_SIZE}`);
      return took;
    });
  return mean(times);
}

/** The page side of the benchmark as one script. */
function benchBundle() {
  return buildPageScript('bench/bridge/entry.ts', 'bridgeBench');
}

/** Runs `method` of the injected bench object in the page; answers its result. */
async function inPage(driver, method, ...args) {
  const value = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__sorvaniBridgeBench.${method}(...Array.from(arguments).slice(0, -1))
       .then(done, (e) => done({ thrown: String(e) }));`,
    ...args,
  );
  if (value?.thrown) throw new Error(`${method}: ${value.thrown}`);
  return value;
}

/** The mean milliseconds of `count` fetches of `url` in the page, after one warm-up. */
async function pageFetches(driver, fetcher, url) {
  await inPage(driver, 'fetchBodies', fetcher, url, BODY_SIZE, 1);
  const [took] = await inPage(driver, 'fetchBodies', fetcher, url, BODY_SIZE, FETCHES_PER_ROUND);
  return took;
}

const desktop = await startDesktop();
const certificate = makeCertificate();
const body = randomBytes(BODY_SIZE);
const https = await serveBody(createHttpsServer(certificate), 'https', body);
const http = await serveBody(createHttpServer(), 'http', body);
let app;
try {
  const [bundle, baseline] = await Promise.all([benchBundle(), compileBaseline()]);
  app = await launchApp({ env: { ...desktop.env, SSL_CERT_FILE: certificate.caFile } });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 300_000 });
  // A screen that reads no source and draws no animation: the figures are the bridge's alone,
  // not shared with a front page that loads (and animates its placeholders) meanwhile.
  await driver.get(`${EMBEDDED_ORIGIN}${QUIET_SCREEN}`);
  await new Promise((settle) => setTimeout(settle, 1000));
  await driver.executeScript(bundle);

  await inPage(driver, 'roundTrips', ROUND_TRIP_COMMAND, 5, BATCH_SIZE);
  const trips = await inPage(driver, 'roundTrips', ROUND_TRIP_COMMAND, BATCHES, BATCH_SIZE);
  console.log(
    `command round trip (${ROUND_TRIP_COMMAND}; the page's clock ticks in whole ms, so ` +
      `${BATCHES} batches of ${BATCH_SIZE} calls, per call): ` +
      `median ${ms(median(trips))}, p95 ${ms(p95(trips))}; goal ≤ ${ms(ROUND_TRIP_GOAL_MS)}`,
  );
  recordFigure({
    bench: 'bridge',
    figure: 'command round trip, median',
    value: median(trips),
    unit: 'ms',
    maxValue: ROUND_TRIP_GOAL_MS,
  });

  const rounds = { host: [], libcurl: [], page: [] };
  console.log(
    `${BODY_SIZE / 1024} KiB body from loopback, mean of ${FETCHES_PER_ROUND} fetches a round ` +
      `(host: hostFetch over HTTPS; libcurl: same page, in-process; page: the web view's own ` +
      `fetch over HTTP):`,
  );
  // One untimed round first: the page's first fetches run colder code.
  await pageFetches(driver, 'host', https.url);
  await pageFetches(driver, 'page', http.url);
  for (let round = 1; round <= ROUNDS; round++) {
    // Interleaved, so drift on the machine touches all alike.
    rounds.host.push(await pageFetches(driver, 'host', https.url));
    rounds.libcurl.push(
      await baselineFetches(baseline, https.url, certificate.caFile, FETCHES_PER_ROUND),
    );
    rounds.page.push(await pageFetches(driver, 'page', http.url));
    const figures = Object.entries(rounds).map(([name, times]) => `${name} ${ms(times.at(-1))}`);
    console.log(`  round ${round}: ${figures.join(', ')}`);
  }
  const [host, libcurl, page] = [rounds.host, rounds.libcurl, rounds.page].map(median);
  console.log(
    `  median of rounds: host ${ms(host)}, libcurl ${ms(libcurl)}, page ${ms(page)}; ` +
      `host/libcurl ${(host / libcurl).toFixed(2)} (goal ≤ ${HOST_PER_LIBCURL_GOAL}), ` +
      `host/page ${(host / page).toFixed(2)} (goal ≤ ${HOST_PER_PAGE_GOAL})`,
  );
  const figure = `${BODY_SIZE / 1024} KiB body through the host`;
  recordFigure({
    bench: 'bridge',
    figure,
    value: host,
    unit: 'ms',
    baseline: { name: "web view's fetch", value: page },
    maxRatio: HOST_PER_PAGE_GOAL,
  });
  recordFigure({
    bench: 'bridge',
    figure,
    value: host,
    unit: 'ms',
    baseline: { name: 'libcurl', value: libcurl },
    maxRatio: HOST_PER_LIBCURL_GOAL,
  });

  const sums = await inPage(driver, 'traceFetches', https.url, BODY_SIZE, TRACED_FETCHES);
  console.log(
    `where a host fetch goes (each command from sending to its reply, as the page sees it, with ` +
      `the reply text's size; the decoding of byte replies; mean of ${TRACED_FETCHES} fetches):`,
  );
  for (const [command, sum] of Object.entries(sums)) {
    const rate = sum.bytes > 1024 ? `, ${(sum.bytes / 1e3 / sum.ms).toFixed(0)} MB/s` : '';
    console.log(
      `  ${command}: ${sum.calls.toFixed(1)} call(s), ${ms(sum.ms)}, ` +
        `${(sum.bytes / 1024).toFixed(1)} KiB${rate}`,
    );
  }
} finally {
  await app?.quit();
  await Promise.all([https.stop(), http.stop()]);
  await desktop.stop();
  rmSync(OUT, { recursive: true, force: true });
}
