// The library's backup file through the desktop's own file choosers: export in one app, import
// into another with fresh data folders, cancels, and a picture that only carries the extension.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../support/app.mjs';
import {
  closed,
  keys,
  pressUntil,
  pressUntilClosed,
  questionsOver,
  screenshot,
  until,
  waitForChooser,
} from '../support/fileChooser.mjs';
import { storedLibrary } from '../support/library.mjs';
import { withEngine } from '../support/probe.mjs';

const ARTIFACTS = 'e2e/artifacts';

// Each probe load is a fresh copy of the library modules, so each step first reads the stored
// library, as the interface does at start-up.
const library = (driver, body, ...args) =>
  withEngine(driver, `const lib = probe.library; await lib.loadLibrary(); ${body}`, ...args);

/** Starts a backup action without waiting for it; its outcome lands on window.__backupOutcome. */
async function startAction(driver, action) {
  await library(
    driver,
    `window.__backupOutcome = null;
     lib[args[0]]().then((outcome) => { window.__backupOutcome = outcome; });
     return true;`,
    action,
  );
}

const outcome = (driver) =>
  until('the backup outcome', () => driver.executeScript('return window.__backupOutcome'));

test('the library travels through a backup file picked in the desktop file choosers', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'sorvani-backup-'));
  const backup = join(folder, 'cadangan.json');
  let exported;
  try {
    const source = await launchApp();
    try {
      const { driver } = source;
      await library(
        driver,
        `lib.recordWatch('ksatria-bulan-perak', 'Ksatria Bulan Perak', null,
           'ksatria-bulan-perak-episode-12-sub-indo', 'Ksatria Bulan Perak Episode 12');
         lib.recordWatch('kimi-no-na-wa', 'Kimi no Na wa — 君の名は', 'https://example.org/p.jpg',
           'kimi-no-na-wa-movie', 'Movie');
         lib.toggleFavorite('ksatria-bulan-perak', 'Ksatria Bulan Perak', null, 12, null);
         lib.saveProgress('ksatria-bulan-perak-episode-12-sub-indo', 312.5, 1440);
         lib.recordReading('pedang-senja', 'Pedang Senja', null, 'pedang-senja-chapter-3', 'Chapter 3');
         lib.toggleMangaFavorite('pedang-senja', 'Pedang Senja', null, 3, null);
         lib.recordWatch('tamu-sebentar', 'Tamu Sebentar', null, 'tamu-sebentar-episode-1',
           'Tamu Sebentar Episode 1');
         return true;`,
      );

      await t.test('export writes the library to the path typed in the save dialog', async () => {
        await startAction(driver, 'exportBackup');
        const chooser = await waitForChooser();
        await screenshot(chooser, join(ARTIFACTS, 'backup-save-dialog.png'));
        keys(chooser, ['key', 'ctrl+a'], ['type', backup]);
        await pressUntilClosed(chooser, 'Return');
        assert.deepEqual(await outcome(driver), { kind: 'exported', path: backup });

        const bytes = readFileSync(backup);
        assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'no byte-order mark');
        exported = bytes.toString('utf8');
        assert.equal(exported, await library(driver, 'return lib.exportLibraryText();'));
        assert.deepEqual(JSON.parse(exported), await storedLibrary(driver));
      });

      await t.test('exporting over that file asks first, then replaces it whole', async () => {
        const longer = exported;
        await library(driver, `lib.removeHistory('tamu-sebentar'); return true;`);
        await startAction(driver, 'exportBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+a'], ['type', backup]);
        await pressUntil(
          chooser,
          'Return',
          'the replace question',
          () => questionsOver(chooser)[0],
        );
        assert.equal(await driver.executeScript('return window.__backupOutcome'), null);
        // The question's default answer replaces the file.
        const [question] = questionsOver(chooser);
        await pressUntil(question, 'Return', 'the file chooser to close', closed(chooser));
        assert.deepEqual(await outcome(driver), { kind: 'exported', path: backup });

        exported = readFileSync(backup, 'utf8');
        assert.ok(exported.length < longer.length, 'the second library is the shorter one');
        assert.equal(exported, await library(driver, 'return lib.exportLibraryText();'));
        // The new text was written beside the old file and renamed over it: nothing else is left.
        assert.deepEqual(readdirSync(folder), ['cadangan.json']);
      });

      await t.test('escape in the save dialog cancels and writes nothing', async () => {
        const elsewhere = join(folder, 'batal.json');
        await startAction(driver, 'exportBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+a'], ['type', elsewhere]);
        await pressUntilClosed(chooser, 'Escape');
        assert.deepEqual(await outcome(driver), { kind: 'cancelled' });
        assert.equal(existsSync(elsewhere), false);
      });
    } finally {
      await source.quit();
    }

    assert.ok(exported, 'the export step wrote the file the import reads');
    const file = JSON.parse(exported);
    const target = await launchApp();
    try {
      const { driver } = target;
      await library(
        driver,
        `lib.recordWatch('pesulap-kota', 'Pesulap Kota', null, 'pesulap-kota-episode-1-sub-indo',
           'Pesulap Kota Episode 1');
         return true;`,
      );
      const before = await storedLibrary(driver);

      await t.test('escape in the open dialog cancels and changes nothing', async () => {
        await startAction(driver, 'importBackup');
        const chooser = await waitForChooser();
        await pressUntilClosed(chooser, 'Escape');
        assert.deepEqual(await outcome(driver), { kind: 'cancelled' });
        assert.deepEqual(await storedLibrary(driver), before);
      });

      await t.test('a picture carrying the .json extension is refused', async () => {
        const picture = join(folder, 'gambar.json');
        copyFileSync(join(ARTIFACTS, 'backup-save-dialog.png'), picture);
        await startAction(driver, 'importBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+l'], ['type', picture]);
        await pressUntilClosed(chooser, 'Return');
        assert.deepEqual(await outcome(driver), { kind: 'invalid' });
        assert.deepEqual(await storedLibrary(driver), before);
      });

      await t.test('import merges the file picked in the open dialog', async () => {
        await startAction(driver, 'importBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+l'], ['type', backup]);
        await pressUntilClosed(chooser, 'Return');
        assert.deepEqual(await outcome(driver), {
          kind: 'imported',
          history: file.history.length,
          favorites: file.favorites.length,
        });

        const merged = await storedLibrary(driver);
        const ids = (rows, key) => rows.map((row) => row[key]).sort();
        assert.deepEqual(
          ids(merged.history, 'animeId'),
          ids([...before.history, ...file.history], 'animeId'),
        );
        assert.deepEqual(merged.favorites, file.favorites);
        assert.deepEqual(merged.reading, file.reading);
        assert.deepEqual(merged.mangaFavorites, file.mangaFavorites);
        assert.deepEqual(merged.progress, file.progress);
        assert.deepEqual(
          [...merged.watchedEpisodeIds].sort(),
          [...before.watchedEpisodeIds, ...file.watchedEpisodeIds].sort(),
        );
        assert.deepEqual(merged.readChapterIds, file.readChapterIds);
        const shown = await library(
          driver,
          'return lib.currentLibrary().history.map((row) => row.animeTitle);',
        );
        assert.ok(shown.includes('Kimi no Na wa — 君の名は'), JSON.stringify(shown));
      });
    } finally {
      await target.quit();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
