import fc from 'fast-check';
import { historyRow, libraryWith, readingRow } from './fixtures.ts';
import * as mutations from './mutations.ts';
import {
  commitLibrary,
  currentLibrary,
  exportLibraryText,
  libraryWritten,
  loadLibrary,
  mergeIntoLibrary,
} from './store.ts';
import { failWrites, restartLibrary, watchWrites } from './testStorage.ts';
import { validateLibrary } from './validate.ts';

let filled: ReturnType<typeof failWrites> | undefined;
const makeRoom = () => {
  filled?.mockRestore();
  filled = undefined;
};

const anime = fc.constantFrom('a', 'b', 'c', 'd');
const episode = fc.constantFrom('e1', 'e2', 'e3', 'e4', 'e5');
const chapter = fc.constantFrom('m-1', 'm-2', 'n-1');

/** A step of a session: a mutation, a commit no mutation makes, or a wait for the writes. */
type Step = [string, () => unknown];

const steps = fc.oneof(
  fc
    .tuple(anime, episode)
    .map(([a, e]): Step => [`watch ${a} ${e}`, () => mutations.recordWatch(a, a, null, e, e)]),
  anime.map((a): Step => [`remove ${a}`, () => mutations.removeHistory(a)]),
  fc.constant<Step>(['clear history', () => mutations.clearHistory()]),
  fc
    .tuple(fc.array(episode, { maxLength: 3 }), fc.boolean())
    .map(([ids, flag]): Step => [
      `mark ${ids} ${flag}`,
      () => mutations.markEpisodesWatched(ids, flag),
    ]),
  fc
    .tuple(episode, fc.integer({ min: 0, max: 100 }))
    .map(([e, at]): Step => [`progress ${e} ${at}`, () => mutations.saveProgress(e, at, 100)]),
  anime.map((a): Step => [`favorite ${a}`, () => mutations.toggleFavorite(a, a, null, 1, null)]),
  fc
    .tuple(anime, fc.nat(20))
    .map(([a, n]): Step => [`seen ${a} ${n}`, () => mutations.setSeenEpisodeCount(a, n)]),
  fc
    .tuple(fc.constantFrom('m', 'n'), chapter)
    .map(([m, c]): Step => [`read ${m} ${c}`, () => mutations.recordReading(m, m, null, c, c)]),
  fc
    .tuple(chapter, fc.nat(30))
    .map(([c, page]): Step => [`page ${c} ${page}`, () => mutations.setReadingPage(c, page)]),
  fc
    .integer({ min: 240, max: 1080 })
    .map((q): Step => [`quality ${q}`, () => mutations.setPreferredQuality(q)]),
  fc.constant<Step>([
    'history reversed',
    () => commitLibrary({ ...currentLibrary(), history: [...currentLibrary().history].reverse() }),
  ]),
  fc.constant<Step>([
    'first row twice',
    () => {
      const { history } = currentLibrary();
      if (history.length > 0)
        commitLibrary({ ...currentLibrary(), history: [history[0], ...history] });
    },
  ]),
  fc.constant<Step>([
    'a new row twice',
    () => {
      const row = historyRow('n', 9);
      commitLibrary({ ...currentLibrary(), history: [row, row, ...currentLibrary().history] });
    },
  ]),
  fc.constant<Step>([
    'marks reversed',
    () => {
      const library = currentLibrary();
      commitLibrary({ ...library, watchedEpisodeIds: [...library.watchedEpisodeIds].reverse() });
    },
  ]),
  fc.constant<Step>([
    'import',
    () =>
      mergeIntoLibrary(
        libraryWith({
          history: [historyRow('b', 5), historyRow('z', 1)],
          watchedEpisodeIds: ['e9', 'e1'],
          reading: [readingRow('n', 3)],
        }),
      ),
  ]),
  fc.constant<Step>(['the disk fills', () => (filled ??= failWrites())]),
  fc.constant<Step>(['room is made', makeRoom]),
  fc.constant<Step>(['the page is hidden', () => dispatchEvent(new Event('pagehide'))]),
  fc.constant<Step>(['a task ends', () => Promise.resolve()]),
  fc.constant<Step>(['the writes land', libraryWritten]),
);

it('a start gives back what a session of any commits and failed writes left, in its order', async () => {
  await fc.assert(
    fc.asyncProperty(fc.array(steps, { maxLength: 40 }), async (session) => {
      globalThis.indexedDB = new IDBFactory();
      await loadLibrary();
      for (const [, step] of session) await step();
      // Room made, the next write also writes what failed before it.
      makeRoom();
      mutations.saveProgress('last', 1, 2);
      const expected = JSON.stringify(
        validateLibrary(JSON.parse(JSON.stringify(currentLibrary()))),
        null,
        2,
      );
      await restartLibrary();
      expect(exportLibraryText()).toBe(expected);
    }),
    { numRuns: 150 },
  );
});

it('writes a part whole again once its store has gathered 256 records', async () => {
  await loadLibrary();
  const writes = watchWrites();
  for (let second = 0; second < 300; second++) {
    mutations.saveProgress(`e${second % 7}`, second, 1440);
    await libraryWritten();
  }
  expect(writes.cleared).toEqual(['progress']);
  expect(writes.added.filter((record) => record.store === 'progress')).toHaveLength(300);
  const expected = exportLibraryText();
  await restartLibrary();
  expect(exportLibraryText()).toBe(expected);
});
