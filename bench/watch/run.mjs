// Watching in the real window over the fixture sites: the time from clicking an episode to its
// first decoded frame (the media element's first time update past 0), median of 5 cold rounds,
// beside the time of the episode page's fetch (page and nonce) and of the stream's resolution
// alone in the same application; then the CPU share of the host and the web process during 10 s
// of playback.
import { readFileSync, readdirSync } from 'node:fs';
import { By, until } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../../e2e/support/app.mjs';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import { COMPILED_IN_HOSTS, pointSourcesAtFixtures } from '../../e2e/support/fixtures.mjs';
import { withEngine } from '../../e2e/support/probe.mjs';
import { enterSandbox, prepareSandbox } from '../../e2e/support/sandbox.mjs';
import { startFixtureServer } from '../../e2e/fixtures/server.mjs';
import { recordFigure } from '../summary.mjs';

const ROUNDS = 5;
const PLAYBACK_SECONDS = 10;
const SERIES = 'ksatria-bulan-perak-sub-indo';
const EPISODE = 'ksatria-bulan-perak-episode-12-sub-indo';
const CLOCK_TICKS = 100;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

/** CPU seconds so far of this process's descendants, summed per command name. */
function cpuSeconds() {
  const stats = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({
        pid: Number(entry),
        ppid: Number(fields[1]),
        name,
        ticks: +fields[11] + +fields[12],
      });
    } catch {
      // the process ended while we looked
    }
  }
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const stat of stats) {
      if (!mine.has(stat.pid) && mine.has(stat.ppid)) {
        mine.add(stat.pid);
        grew = true;
      }
    }
  }
  const sums = {};
  for (const stat of stats) {
    if (stat.pid !== process.pid && mine.has(stat.pid)) {
      sums[stat.name] = (sums[stat.name] ?? 0) + stat.ticks / CLOCK_TICKS;
    }
  }
  return sums;
}

/** Opens the series page afresh (an empty query cache) and clicks the episode; answers ms. */
async function clickToFirstFrame(driver) {
  await driver.get(`${EMBEDDED_ORIGIN}/anime/${SERIES}`);
  const cell = await driver.wait(
    until.elementLocated(By.css(`.episode-grid-items a[href="/watch/${EPISODE}"]`)),
    30000,
  );
  await driver.wait(until.elementIsVisible(cell), 10000);
  await driver.executeScript(`
    window.__firstFrame = new Promise((resolve) => {
      let clicked = 0;
      document.addEventListener('click', () => (clicked = performance.now()), { capture: true, once: true });
      const onTime = (event) => {
        if (event.target.currentTime > 0) {
          document.removeEventListener('timeupdate', onTime, true);
          resolve(performance.now() - clicked);
        }
      };
      document.addEventListener('timeupdate', onTime, true);
    });`);
  await cell.click();
  const took = await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; window.__firstFrame.then(done);',
  );
  // Leave with the video paused, so that the next round starts from silence.
  await driver.executeScript("document.querySelector('.player-box video')?.pause()");
  return took;
}

/** The episode page with its nonce, and the chosen server's resolution, each timed alone. */
async function engineTimes(driver) {
  const times = await withEngine(
    driver,
    `const [id] = args;
     const started = performance.now();
     const episode = await probe.otakudesu.fetchEpisode(id);
     const fetched = performance.now();
     await probe.otakudesu.resolveStream(probe.otakudesu.chooseServer(episode.servers, null));
     return { fetch: fetched - started, resolve: performance.now() - fetched };`,
    EPISODE,
  );
  if (times?.thrown) throw new Error(`the engine failed on the episode: ${times.thrown}`);
  return times;
}

enterSandbox({ network: true });
const desktop = await startDesktop();
const server = await startFixtureServer({ virtualHosts: COMPILED_IN_HOSTS });
const cleanUp = prepareSandbox(server.caFile);
process.env.SORVANI_FIXTURES = JSON.stringify({
  origins: server.origins,
  caFile: server.caFile,
  controlUrl: server.controlUrl,
});
let app;
try {
  app = await launchApp({ env: { ...desktop.env, SSL_CERT_FILE: server.caFile } });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 120000 });
  await pointSourcesAtFixtures(driver);
  // One untimed round: the first media pipeline of a process loads GStreamer's plugins.
  await clickToFirstFrame(driver);
  const rounds = { click: [], fetch: [], resolve: [] };
  for (let round = 1; round <= ROUNDS; round++) {
    const click = await clickToFirstFrame(driver);
    const times = await engineTimes(driver);
    rounds.click.push(click);
    rounds.fetch.push(times.fetch);
    rounds.resolve.push(times.resolve);
    console.log(
      `  round ${round}: click to first frame ${ms(click)}, episode fetch ${ms(times.fetch)}, ` +
        `stream resolution ${ms(times.resolve)}`,
    );
  }
  const [click, fetch, resolve] = [rounds.click, rounds.fetch, rounds.resolve].map(median);
  console.log(
    `click to first frame: median ${ms(click)}; episode fetch ${ms(fetch)} + stream resolution ` +
      `${ms(resolve)} = ${ms(fetch + resolve)}; ratio ${(click / (fetch + resolve)).toFixed(2)} ` +
      `(the rest is rendering, the video's own load and the media pipeline's start)`,
  );

  recordFigure({
    bench: 'watch',
    figure: 'click to first frame',
    value: click,
    unit: 'ms',
    baseline: { name: 'episode fetch and resolution', value: fetch + resolve },
  });

  await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE}`);
  await driver.wait(
    async () =>
      driver.executeScript(
        "const v = document.querySelector('.player-box video'); return v && v.currentTime > 1;",
      ),
    60000,
  );
  const before = cpuSeconds();
  await new Promise((resolvePlayback) => setTimeout(resolvePlayback, PLAYBACK_SECONDS * 1000));
  const after = cpuSeconds();
  const playing = await driver.executeScript(
    "return !document.querySelector('.player-box video').paused",
  );
  const share = (name) => ((after[name] ?? 0) - (before[name] ?? 0)) / PLAYBACK_SECONDS;
  const names = Object.keys(after).filter((name) => share(name) > 0.001);
  const total = names.reduce((sum, name) => sum + share(name), 0);
  recordFigure({
    bench: 'watch',
    figure: `CPU during ${PLAYBACK_SECONDS} s of playback, all processes`,
    value: total * 100,
    unit: '% of a core',
  });
  console.log(
    `CPU during ${PLAYBACK_SECONDS} s of playback (share of one core${playing ? '' : '; the video stopped'}): ` +
      names.map((name) => `${name} ${(share(name) * 100).toFixed(1)} %`).join(', '),
  );
} finally {
  await app?.quit();
  await server.stop();
  await desktop.stop();
  cleanUp();
}
