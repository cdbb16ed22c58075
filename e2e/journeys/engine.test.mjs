// The engine over the real bridge and host HTTP service, against the fixture sites.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from '../support/app.mjs';
import {
  fixtures,
  overrideFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';
import { withEngine } from '../support/probe.mjs';

const SOURCE_LIST = '/velmor/tayora-desktop/main/sources.json';

test('the engine reaches the sites through the host', async (t) => {
  await resetFixtures();
  const app = await launchApp();
  try {
    const { driver } = app;
    await pointSourcesAtFixtures(driver);
    const { origins } = fixtures();

    await t.test('a page is fetched and parsed', async () => {
      const titles = await withEngine(
        driver,
        `const home = await probe.otakudesu.fetchHome();
         return home.ongoing.map((anime) => anime.title);`,
      );
      assert.ok(titles.includes('Ksatria Bulan Perak'), JSON.stringify(titles));
    });

    await t.test('a plain http origin fails with the connection message', async () => {
      const outcome = await withEngine(
        driver,
        `return probe.settle(() => probe.fetchLayer.fetchDocument(args[0]));`,
        origins.otakudesu.replace('https:', 'http:') + '/',
      );
      assert.deepEqual(outcome.error, {
        name: 'ApiError',
        message: 'Tidak dapat terhubung ke sumber anime. Periksa koneksi internet.',
        status: null,
      });
    });

    await t.test("an episode's servers are listed and one resolves to a direct video", async () => {
      const outcome = await withEngine(
        driver,
        `const episode = await probe.otakudesu.fetchEpisode('ksatria-bulan-perak-episode-12-sub-indo');
         const server = probe.otakudesu.chooseServer(episode.servers, null);
         const stream = await probe.otakudesu.resolveStream(server);
         return { servers: episode.servers.map((s) => s.name + ' ' + s.quality), stream };`,
      );
      assert.ok(outcome.servers.length >= 3, JSON.stringify(outcome));
      assert.equal(outcome.stream.kind, 'video');
      assert.match(outcome.stream.url, /^https:\/\/filedon\.co\/.*kbp12-720\.mp4$/);
      const calls = await receivedRequests();
      assert.ok(
        calls.some((c) => c.site === 'otakudesu' && c.method === 'POST'),
        'the nonce request went to the form endpoint',
      );
    });

    await t.test(
      'a search fanning out to Kitsu and the alternates makes at most five requests',
      async () => {
        await resetFixtures();
        const outcome = await withEngine(
          driver,
          `return probe.settle(() => probe.search.searchAnime('Knight of the Silver Moon'));`,
        );
        const calls = await receivedRequests();
        assert.ok(
          calls.some((c) => c.site === 'kitsu'),
          JSON.stringify(calls),
        );
        assert.ok(calls.length <= 5, `${calls.length} requests: ${JSON.stringify(calls)}`);
        const titles = (outcome.value ?? []).map((anime) => anime.title);
        assert.ok(titles.includes('Ksatria Bulan Perak'), JSON.stringify(outcome));
      },
    );

    await t.test('a stalled body fails with the time-out message', async () => {
      const outcome = await withEngine(
        driver,
        `return probe.settle(() => probe.fetchLayer.fetchDocument(args[0]));`,
        `${origins.otakudesu}/anime/fault-stall/`,
      );
      assert.deepEqual(outcome.error, {
        name: 'ApiError',
        message: 'Sumber anime tidak merespons. Coba lagi nanti.',
        status: null,
      });
    });
  } finally {
    await app.quit();
  }
});

test('a published source list that changes one origin is taken over at start', async () => {
  await resetFixtures();
  const { origins } = fixtures();
  const moved = origins.komiku.replace('127.0.0.1', 'localhost');
  await overrideFixture('sources', SOURCE_LIST, {
    contentType: 'application/json',
    body: JSON.stringify({ ...origins, komiku: moved, donate: `${origins.sources}/donasi/` }),
  });
  const app = await launchApp();
  try {
    const { driver } = app;
    await driver.wait(
      async () =>
        (await driver.executeScript("return localStorage.getItem('tayora:komiku-domain')")) ===
        moved,
      10000,
    );
    const stored = await driver.executeScript(
      "return ['otakudesu', 'komikuApi'].map((k) => localStorage.getItem('tayora:' + k + '-domain'))",
    );
    assert.deepEqual(stored, [origins.otakudesu, origins.komikuApi]);
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
