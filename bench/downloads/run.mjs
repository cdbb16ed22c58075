// Downloads through the host against curl: a 200 MB file over loopback TLS, fetched in turns by
// curl and by the application's download service, ROUNDS times each, with the window up on the
// downloads screen for both (idle while curl runs, showing the download while the host runs), so
// that both share the machine alike. Both are timed the same way, from the request to the whole
// file on disk: curl from its start to its exit, the host from the page's call to the moment the
// finished file is renamed into place (looked for every 2 ms, so none of the list's 250 ms
// coalescing counts). Prints the medians and their ratio (goal ≥ 0.8 × curl), the CPU seconds
// curl, the host process and the whole application use per download, the host's peak resident
// memory growth during a download (goal ≤ 16 MiB; the kernel's peak mark, reset before each round)
// and the median time from queueing a download to the first progress the page hears, with the
// machine's load beside the figures.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import {
  createReadStream,
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildPageScript } from '../../e2e/support/pageScript.mjs';
import { EMBEDDED_ORIGIN, launchApp } from '../../e2e/support/app.mjs';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import { appCpuSeconds, hostProcesses, machineLoad } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const SIZE = 200 * 1024 * 1024;
const ROUNDS = 5;
/** The screen a user watches a download on; it stays up, idle, while curl runs. */
const DOWNLOADS_SCREEN = '/downloads';
const ARRIVAL_POLL_MS = 2;
const THROUGHPUT_GOAL = 0.8;
const GROWTH_GOAL_MIB = 16;
const OUT = mkdtempSync(join(tmpdir(), 'sorvani-bench-downloads-'));

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mbps = (bytes, ms) => bytes / 1e6 / (ms / 1000);
const cpu = (seconds) => `${seconds.toFixed(2)} s`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function makeCertificate() {
  const key = join(OUT, 'server.key');
  const cert = join(OUT, 'server.pem');
  execFileSync(
    'openssl',
    [
      ...['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'],
      ...['-keyout', key, '-out', cert, '-days', '1', '-subj', '/CN=127.0.0.1'],
      ...['-addext', 'subjectAltName=IP:127.0.0.1'],
    ],
    { stdio: 'ignore' },
  );
  return { key: readFileSync(key), cert: readFileSync(cert), caFile: cert };
}

/** Serves `file` at every path, honouring "bytes=first-" ranges. */
function serveFile(certificate, file) {
  const size = statSync(file).size;
  const server = createServer(certificate, (request, response) => {
    const match = /^bytes=(\d+)-$/.exec(request.headers.range ?? '');
    const first = match ? Number(match[1]) : 0;
    response.writeHead(match ? 206 : 200, {
      'Content-Type': 'video/mp4',
      'Content-Length': size - first,
      ...(match && { 'Content-Range': `bytes ${first}-${size - 1}/${size}` }),
    });
    createReadStream(file, { start: first }).pipe(response);
  });
  return new Promise((listening) =>
    server.listen(0, '127.0.0.1', () => listening({ server, port: server.address().port })),
  );
}

/** A line of the host's /proc status, in KiB. */
function hostStatusKib(field) {
  const [pid] = hostProcesses();
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(status)[1]);
}

/** Sets the host's peak resident mark back to what it holds now. */
function resetHostPeak() {
  const [pid] = hostProcesses();
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

/**
 * Answers the time (ms since the epoch) at which `path` first exists, looked for every few
 * milliseconds, and the application's CPU seconds then: a watch of its folder would have the kernel tell this process of every write the
 * host makes, a cost curl's writes do not bear.
 */
function arrival(path) {
  let timer;
  const arrived = new Promise((resolve) => {
    timer = setInterval(() => {
      if (!existsSync(path)) return;
      clearInterval(timer);
      resolve({ time: Date.now(), cpu: appCpuSeconds() });
    }, ARRIVAL_POLL_MS);
  });
  return { arrived, close: () => clearInterval(timer) };
}

/**
 * curl fetching `url` into a file: the milliseconds from its start to its exit and the CPU
 * seconds it used (as the shell's `times` tells of its child).
 */
async function curlRound(url, caFile) {
  const target = join(OUT, 'curl.bin');
  const command = ['-sS', '-o', target, '--cacert', caFile, url];
  // Started without blocking: the file is served from this very process.
  const started = performance.now();
  const curl = spawn('sh', ['-c', 'curl "$@" && times', 'sh', ...command], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let told = '';
  curl.stdout.on('data', (data) => (told += data));
  const [status] = await once(curl, 'exit');
  const ms = performance.now() - started;
  if (status !== 0) throw new Error(`curl failed with status ${status}`);
  if (statSync(target).size !== SIZE) throw new Error('curl fetched the wrong size');
  rmSync(target);
  const [user, system] = [...told.split('\n')[1].matchAll(/(\d+)m([\d.]+)s/g)].map(
    ([, minutes, seconds]) => Number(minutes) * 60 + Number(seconds),
  );
  return { ms, cpu: user + system };
}

/**
 * One download through the page as "Unduh" queues it: answers the milliseconds from the call to
 * the finished file, the host's resident growth over its idle figure and the first progress.
 */
async function hostRound(driver, url, folder, number) {
  const file = `Benchmark - Ep ${number}.mp4`;
  const watching = arrival(join(folder, file));
  const idle = hostStatusKib('VmRSS');
  resetHostPeak();
  const cpuBefore = appCpuSeconds();
  const [host] = hostProcesses();
  try {
    const { id, askedAt } = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__sorvaniDownloadsBench.start(arguments[0], arguments[1]).then(done);`,
      url,
      number,
    );
    const timingsOf = () =>
      driver.executeScript('return window.__sorvaniDownloadsBench.timings(arguments[0])', id);
    // The page is asked only now and then until the file is there, so that the driver's traffic
    // through the window does not take from the transfer.
    let finished = null;
    watching.arrived.then((arrived) => (finished = arrived));
    let timings;
    for (;;) {
      await (finished === null ? Promise.race([watching.arrived, pause(2000)]) : pause(100));
      timings = await timingsOf();
      if (timings.failure) throw new Error(`the download failed: ${timings.failure}`);
      if (finished !== null && timings.done) break;
    }
    if (statSync(join(folder, file)).size !== SIZE)
      throw new Error('the host fetched the wrong size');
    const growth = (hostStatusKib('VmHWM') - idle) / 1024;
    await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__sorvaniDownloadsBench.remove(arguments[0]).then(done);`,
      id,
    );
    const used = (pid) => (finished.cpu[pid] ?? 0) - (cpuBefore[pid] ?? 0);
    return {
      ms: finished.time - askedAt,
      hostCpu: used(host),
      appCpu: Object.keys(finished.cpu).reduce((sum, pid) => sum + used(pid), 0),
      growth,
      firstProgressMs: timings.firstProgressMs,
    };
  } finally {
    watching.close();
  }
}

const source = join(OUT, 'source.bin');
const piece = Buffer.alloc(1024 * 1024);
for (let i = 0; i < piece.length; i++) piece[i] = (i * 7 + 3) % 251;
writeFileSync(source, Buffer.concat(Array.from({ length: SIZE / piece.length }, () => piece)));

const desktop = await startDesktop();
const certificate = makeCertificate();
const { server, port } = await serveFile(certificate, source);
const url = `https://127.0.0.1:${port}/episode.mp4`;
const downloads = join(OUT, 'downloads');
const folder = join(downloads, 'Sorvani', 'Anime', 'Benchmark');
let app;
try {
  const bundle = await buildPageScript('bench/downloads/entry.ts', 'downloadsBench');
  app = await launchApp({
    env: { ...desktop.env, SSL_CERT_FILE: certificate.caFile, XDG_DOWNLOAD_DIR: downloads },
  });
  const { driver } = app;
  await driver.get(`${EMBEDDED_ORIGIN}${DOWNLOADS_SCREEN}`);
  await pause(3000);
  await driver.executeScript(bundle);

  const rounds = [];
  for (let round = 1; round <= ROUNDS; round++) {
    const curl = await curlRound(url, certificate.caFile);
    await pause(1000);
    const host = await hostRound(driver, url, folder, String(round));
    rounds.push({ curl, host });
    console.log(
      `  round ${round}: curl ${mbps(SIZE, curl.ms).toFixed(0)} MB/s, ${cpu(curl.cpu)} CPU; ` +
        `host ${mbps(SIZE, host.ms).toFixed(0)} MB/s, ${cpu(host.hostCpu)} CPU (the whole ` +
        `application ${cpu(host.appCpu)}); growth ${host.growth.toFixed(1)} MiB; first progress ` +
        `${host.firstProgressMs} ms (load ${machineLoad()})`,
    );
    await pause(1000);
  }

  const medianOf = (pick) => median(rounds.map(pick));
  const curlRate = mbps(
    SIZE,
    medianOf((r) => r.curl.ms),
  );
  const hostRate = mbps(
    SIZE,
    medianOf((r) => r.host.ms),
  );
  const [curlCpu, hostCpu, appCpu] = [
    (r) => r.curl.cpu,
    (r) => r.host.hostCpu,
    (r) => r.host.appCpu,
  ].map(medianOf);
  const growth = Math.max(...rounds.map((r) => r.host.growth));
  const firstProgress = medianOf((r) => r.host.firstProgressMs);
  console.log(
    `200 MB over loopback TLS, median of ${ROUNDS} rounds: curl ${curlRate.toFixed(0)} MB/s, ` +
      `host download ${hostRate.toFixed(0)} MB/s (${(hostRate / curlRate).toFixed(2)} × curl; ` +
      `goal ≥ ${THROUGHPUT_GOAL}; load ${machineLoad()})`,
  );
  console.log(
    `CPU per download, median: curl ${cpu(curlCpu)}, host process ${cpu(hostCpu)} ` +
      `(${(hostCpu / curlCpu).toFixed(2)} × curl), the whole application ${cpu(appCpu)}`,
  );
  console.log(
    `host resident memory growth during a download, highest of the rounds: ` +
      `${growth.toFixed(1)} MiB (goal ≤ ${GROWTH_GOAL_MIB})`,
  );
  console.log(`from "Unduh" to the first progress the page hears, median: ${firstProgress} ms`);
  recordFigure({
    bench: 'downloads',
    figure: 'download throughput, 200 MB, median',
    value: hostRate,
    unit: 'MB/s',
    baseline: { name: 'curl', value: curlRate },
    minRatio: THROUGHPUT_GOAL,
  });
  recordFigure({
    bench: 'downloads',
    figure: 'host CPU per 200 MB download, median',
    value: hostCpu,
    unit: 's',
    baseline: { name: 'curl', value: curlCpu },
  });
  recordFigure({
    bench: 'downloads',
    figure: 'host memory growth during the download',
    value: growth,
    unit: 'MiB',
    baseline: null,
    maxValue: GROWTH_GOAL_MIB,
  });
  recordFigure({
    bench: 'downloads',
    figure: 'time to the first progress, median',
    value: firstProgress,
    unit: 'ms',
    baseline: null,
  });
} finally {
  await app?.quit();
  server.closeAllConnections();
  server.close();
  await desktop.stop();
  rmSync(OUT, { recursive: true, force: true });
}
