// The fixture sites as the journeys see them. Addresses compiled into the application (the
// Kitsu API, the skip-times service, the published source list, the release feed, the video host) are served under their
// own names: run.mjs makes those names resolve to 127.0.0.1 inside a private mount namespace,
// so nothing outside the test run is touched.
export const COMPILED_IN_HOSTS = {
  kitsu: 'kitsu.app',
  aniskip: 'api.aniskip.com',
  sources: 'raw.githubusercontent.com',
  release: 'github.com',
  filedon: 'filedon.co',
};

/** The running fixture server's origins, CA file and control address, from run.mjs. */
export function fixtures() {
  const text = process.env.SORVANI_FIXTURES;
  if (!text) throw new Error('journeys run through e2e/run.mjs, which starts the fixture sites');
  return JSON.parse(text);
}

/** Tells the fixture server to answer `path` of `site` with `reply` until reset. */
export async function overrideFixture(site, path, reply) {
  const answer = await fetch(`${fixtures().controlUrl}/override`, {
    method: 'POST',
    body: JSON.stringify({ site, path, ...reply }),
  });
  if (!answer.ok) throw new Error(`override failed: ${answer.status} ${await answer.text()}`);
}

/** Has the fixture server send `path` of `site` at `bytesPerSecond` until reset. */
export async function paceFixture(site, path, bytesPerSecond) {
  const answer = await fetch(`${fixtures().controlUrl}/pace`, {
    method: 'POST',
    body: JSON.stringify({ site, path, bytesPerSecond }),
  });
  if (!answer.ok) throw new Error(`pace failed: ${answer.status}`);
}

/**
 * Takes every fixture site down, the compiled-in hosts too: each request is still logged, then
 * its connection is closed without an answer. A reset brings them up again.
 */
export async function takeFixturesDown() {
  const answer = await fetch(`${fixtures().controlUrl}/down`, { method: 'POST' });
  if (!answer.ok) throw new Error(`down failed: ${answer.status}`);
}

/** Clears every override and pace, brings the sites up, and clears the request log. */
export async function resetFixtures() {
  await fetch(`${fixtures().controlUrl}/reset`, { method: 'POST' });
}

/** The requests the fixture sites received since the last reset: [{site, method, path, range}]. */
export async function receivedRequests() {
  return (await fetch(`${fixtures().controlUrl}/requests`)).json();
}

const SOURCE_KEYS = ['otakudesu', 'oploverz', 'komiku', 'komikuApi'];

/** Points the application's sources at the fixture sites through its stored overrides. */
export async function pointSourcesAtFixtures(driver) {
  const { origins } = fixtures();
  await driver.executeScript(
    (entries) => {
      for (const [key, origin] of entries) localStorage.setItem(`tayora:${key}-domain`, origin);
    },
    SOURCE_KEYS.map((key) => [key, origins[key]]),
  );
  await driver.navigate().refresh();
  // The interface shows its first screen once its library is open. A page left before that,
  // on the program's first start while the library's database is being made, holds the
  // database from the web view's back-forward cache, and the next page cannot open it.
  await driver.wait(
    () => driver.executeScript("return document.getElementById('root')?.childElementCount > 0"),
    30_000,
    'the interface did not show its first screen after the reload',
  );
}
