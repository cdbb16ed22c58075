// Watching in the real window over the fixture sites, drawn as the product draws it: the time
// from clicking an episode to its first decoded frame (the media element's first time update past
// 0), median of 5 cold rounds, beside the time of the episode page's fetch (page and nonce) and of
// the stream's resolution alone in the same application; the same click split into the route and
// data up to the player's element, the element to its first frame loaded, and that to the first
// frame presented, against a bare <video> of the same file made by hand in the same page; then
// the CPU share of the host and the web process during 10 s of playback.
import { By, until } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../../e2e/support/app.mjs';
import { pointSourcesAtFixtures } from '../../e2e/support/fixtures.mjs';
import { withEngine } from '../../e2e/support/probe.mjs';
import { startFixtureDesktop } from '../fixtureDesktop.mjs';
import { cpuSeconds, machineLoad } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const ROUNDS = 5;
const PLAYBACK_SECONDS = 10;
const SERIES = 'ksatria-bulan-perak-sub-indo';
const EPISODE = 'ksatria-bulan-perak-episode-12-sub-indo';
/** The player may take this many times the bare element's own time to its first frame. */
const FIRST_FRAME_GOAL = 1.2;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

/**
 * The moments of a video's start, in ms from `start` (the click, or the element's making): the
 * player's element in the document, its first frame loaded (`loadeddata`), its first frame
 * presented (`requestVideoFrameCallback` where the engine has it, else `playing` and the next
 * animation frame), and its first time update past 0. Leaves the promise on window.__videoStart.
 */
const VIDEO_START = `
  const [selector] = arguments;
  window.__videoStart = new Promise((resolve) => {
    const times = {};
    const since = () => performance.now() - (times.start ?? 0);
    const ours = (event) => event.target.matches?.(selector);
    // Where the engine never calls a frame callback (as without compositing), the frame after
    // 'playing' stands for it.
    const presented = () => (times.presented ??= since());
    const askFrame = (video) => video.requestVideoFrameCallback?.(presented);
    const listeners = {
      click: () => (times.start ??= performance.now()),
      loadeddata: (event) => {
        if (!ours(event)) return;
        times.loaded ??= since();
        askFrame(event.target);
      },
      playing: (event) => {
        if (ours(event)) requestAnimationFrame(() => (times.playingFrame ??= since()));
      },
      timeupdate: (event) => {
        if (!ours(event) || event.target.currentTime <= 0 || times.playing !== undefined) return;
        times.playing = since();
        // A presentation not yet reported by the first time update is waited for.
        const finish = () => {
          if (times.playingFrame === undefined) return requestAnimationFrame(finish);
          times.frameCallback = times.presented !== undefined;
          times.presented ??= times.playingFrame;
          for (const [type, listener] of Object.entries(listeners)) {
            document.removeEventListener(type, listener, true);
          }
          resolve(times);
        };
        finish();
      },
    };
    for (const [type, listener] of Object.entries(listeners)) {
      document.addEventListener(type, listener, true);
    }
    const found = new MutationObserver(() => {
      const video = document.querySelector(selector);
      if (!video || times.start === undefined) return;
      found.disconnect();
      times.created = since();
      askFrame(video);
    });
    found.observe(document, { childList: true, subtree: true });
    window.__videoMade = () => (times.start = performance.now());
  });
`;

const videoStarted = (driver) =>
  driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; window.__videoStart.then(done);',
  );

/**
 * The same file in a bare <video> of the page, made by hand outside the interface: from its
 * making to its first frame presented.
 */
async function bareVideo(driver, src) {
  await driver.executeScript(VIDEO_START, 'video.bare-video');
  await driver.executeScript(
    `const video = document.createElement('video');
     video.className = 'bare-video';
     video.style.cssText = 'position:fixed;left:0;top:0;width:480px;height:270px;z-index:99';
     window.__videoMade();
     video.autoplay = true;
     video.src = arguments[0];
     document.body.append(video);`,
    src,
  );
  const times = await videoStarted(driver);
  await driver.executeScript("document.querySelector('video.bare-video').remove()");
  return times;
}

/** Opens the series page afresh (an empty query cache) and clicks the episode; answers ms. */
async function clickToFirstFrame(driver) {
  await driver.get(`${EMBEDDED_ORIGIN}/anime/${SERIES}`);
  const cell = await driver.wait(
    until.elementLocated(By.css(`.episode-grid-items a[href="/watch/${EPISODE}"]`)),
    30000,
  );
  await driver.wait(until.elementIsVisible(cell), 10000);
  await driver.executeScript(VIDEO_START, '.player-box video');
  await cell.click();
  const times = await videoStarted(driver);
  // Leave with the video paused, so that the next round starts from silence.
  times.src = await driver.executeScript(
    "const video = document.querySelector('.player-box video'); video.pause(); return video.currentSrc;",
  );
  return times;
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

const fixtures = await startFixtureDesktop();
let app;
try {
  app = await launchApp({ env: fixtures.productEnv });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 120000 });
  await pointSourcesAtFixtures(driver);
  // One untimed round: the first media pipeline of a process loads GStreamer's plugins.
  await clickToFirstFrame(driver);
  const rounds = { click: [], fetch: [], resolve: [], created: [], loaded: [], presented: [] };
  const bare = { loaded: [], presented: [] };
  let src;
  for (let round = 1; round <= ROUNDS; round++) {
    const split = await clickToFirstFrame(driver);
    const times = await engineTimes(driver);
    src = split.src;
    rounds.click.push(split.playing);
    rounds.created.push(split.created);
    rounds.loaded.push(split.loaded);
    rounds.presented.push(split.presented);
    rounds.fetch.push(times.fetch);
    rounds.resolve.push(times.resolve);
    console.log(
      `  round ${round}: click to first frame ${ms(split.playing)} (element ${ms(split.created)}, ` +
        `loadeddata ${ms(split.loaded)}, presented ${ms(split.presented)}` +
        `${split.frameCallback ? ' by a frame callback' : ' by playing and a frame'}), ` +
        `episode fetch ${ms(times.fetch)}, stream resolution ${ms(times.resolve)} ` +
        `(load ${machineLoad()})`,
    );
  }
  await bareVideo(driver, src);
  for (let round = 1; round <= ROUNDS; round++) {
    const alone = await bareVideo(driver, src);
    bare.loaded.push(alone.loaded);
    bare.presented.push(alone.presented);
    console.log(
      `  round ${round}: a bare <video> of the same file: loadeddata ${ms(alone.loaded)}, ` +
        `presented ${ms(alone.presented)} (load ${machineLoad()})`,
    );
  }
  const split = Object.fromEntries(
    Object.entries(rounds).map(([key, values]) => [key, median(values)]),
  );
  const bareLoaded = median(bare.loaded);
  const barePresented = median(bare.presented);
  const data = split.fetch + split.resolve;
  const allowed = data + FIRST_FRAME_GOAL * barePresented;
  console.log(
    `click to first frame presented, median: ${ms(split.presented)}: route and data to the ` +
      `element ${ms(split.created)}, element to loadeddata ${ms(split.loaded - split.created)}, ` +
      `loadeddata to presented ${ms(split.presented - split.loaded)}; a bare <video>: loadeddata ` +
      `${ms(bareLoaded)}, presented ${ms(barePresented)}; goal ≤ data ${ms(data)} + ` +
      `${FIRST_FRAME_GOAL} × bare ${ms(barePresented)} = ${ms(allowed)}`,
  );
  recordFigure({
    bench: 'watch',
    figure: 'click to first frame presented',
    value: split.presented,
    unit: 'ms',
    baseline: { name: `data + ${FIRST_FRAME_GOAL} × bare <video>`, value: allowed },
    maxRatio: 1,
  });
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
  await fixtures.stop();
}
