// Downloads through the host against curl: a 200 MB file over loopback TLS, fetched by curl and
// then by the application's download service in the same run. Prints both throughputs and their
// ratio (goal ≥ 0.8 × curl), the host's peak resident memory growth during the download (goal
// ≤ 16 MiB) and the time from queueing the download to the first progress the page hears.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import {
  createReadStream,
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
import { hostProcesses } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const SIZE = 200 * 1024 * 1024;
const THROUGHPUT_GOAL = 0.8;
const GROWTH_GOAL_MIB = 16;
const OUT = mkdtempSync(join(tmpdir(), 'sorvani-bench-downloads-'));

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mbps = (bytes, ms) => bytes / 1e6 / (ms / 1000);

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

function hostRssKib() {
  const [pid] = hostProcesses();
  return Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

const source = join(OUT, 'source.bin');
const piece = Buffer.alloc(1024 * 1024);
for (let i = 0; i < piece.length; i++) piece[i] = (i * 7 + 3) % 251;
writeFileSync(source, Buffer.concat(Array.from({ length: SIZE / piece.length }, () => piece)));

const desktop = await startDesktop();
const certificate = makeCertificate();
const { server, port } = await serveFile(certificate, source);
const url = `https://127.0.0.1:${port}/episode.mp4`;
let app;
try {
  // Started without blocking: the file is served from this very process.
  const curlStart = performance.now();
  const curl = spawn(
    'curl',
    ['-sS', '-o', join(OUT, 'curl.bin'), '--cacert', certificate.caFile, url],
    {
      stdio: ['ignore', 'ignore', 'inherit'],
    },
  );
  const [curlStatus] = await once(curl, 'exit');
  const curlMs = performance.now() - curlStart;
  if (curlStatus !== 0) throw new Error(`curl failed with status ${curlStatus}`);
  rmSync(join(OUT, 'curl.bin'));

  const bundle = await buildPageScript('bench/downloads/entry.ts', 'downloadsBench');
  const downloads = join(OUT, 'downloads');
  app = await launchApp({
    env: { ...desktop.env, SSL_CERT_FILE: certificate.caFile, XDG_DOWNLOAD_DIR: downloads },
  });
  const { driver } = app;
  await driver.get(`${EMBEDDED_ORIGIN}/settings`);
  await pause(3000);
  await driver.executeScript(bundle);
  const idle = hostRssKib();
  let peak = idle;
  const hostStart = performance.now();
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__sorvaniDownloadsBench.start(arguments[0]).then(done, (e) => done(String(e)));`,
    url,
  );
  let timings;
  for (;;) {
    peak = Math.max(peak, hostRssKib());
    timings = await driver.executeScript('return window.__sorvaniDownloadsBench.timings()');
    if (timings.doneMs !== null || timings.failure) break;
    if (performance.now() - hostStart > 600_000) throw new Error('the download did not finish');
    await pause(100);
  }
  if (timings.failure) throw new Error(`the download failed: ${timings.failure}`);
  const hostMs = timings.doneMs;
  const file = join(downloads, 'Sorvani', 'Anime', 'Benchmark', 'Benchmark - Ep 1.mp4');
  if (statSync(file).size !== SIZE) throw new Error('the downloaded file has the wrong size');

  const ratio = mbps(SIZE, hostMs) / mbps(SIZE, curlMs);
  const growth = (peak - idle) / 1024;
  console.log(
    `200 MB over loopback TLS: curl ${mbps(SIZE, curlMs).toFixed(0)} MB/s, host download ` +
      `${mbps(SIZE, hostMs).toFixed(0)} MB/s (${ratio.toFixed(2)} × curl; goal ≥ ${THROUGHPUT_GOAL})`,
  );
  console.log(
    `host resident memory: idle ${(idle / 1024).toFixed(1)} MiB, peak during the download ` +
      `${(peak / 1024).toFixed(1)} MiB (growth ${growth.toFixed(1)} MiB; goal ≤ ${GROWTH_GOAL_MIB})`,
  );
  console.log(
    `from "Unduh" to the first progress the page hears: ${timings.firstProgressMs.toFixed(0)} ms`,
  );
  recordFigure({
    bench: 'downloads',
    figure: 'download throughput, 200 MB',
    value: mbps(SIZE, hostMs),
    unit: 'MB/s',
    baseline: { name: 'curl', value: mbps(SIZE, curlMs) },
    minRatio: THROUGHPUT_GOAL,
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
    figure: 'time to the first progress',
    value: timings.firstProgressMs,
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
