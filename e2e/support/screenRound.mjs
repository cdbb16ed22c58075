// A round of every screen as a person makes it over the fixture sites, from the home screen back
// to it, and what the page holds afterwards. The round of the journeys and of the endurance
// benchmark.
import { By, Key } from 'selenium-webdriver';
import { click, findByText, until } from './page.mjs';

const WAIT = 60_000;
const SERIES_TITLE = 'Ksatria Bulan Perak';
const MANGA_TITLE = 'Kota Awan';

/** The page's live listeners and query observers, as a driven window offers them. */
export function sessionCounts(driver) {
  return driver.executeScript('return window.__sorvaniSessionCounts()');
}

/** The number of elements in the document. */
export function domNodes(driver) {
  return driver.executeScript("return document.getElementsByTagName('*').length");
}

/** Forgets every screen's marks, so that the next wait sees only the screen about to come. */
function forgetMarks(driver) {
  return driver.executeScript('performance.clearMarks()');
}

/** Waits until `screen` (a mark's screen name) has been drawn since the marks were forgotten. */
export function drawn(driver, screen) {
  return until(
    `the ${screen} screen drawn`,
    () =>
      driver.executeScript(
        (name) => performance.getEntriesByName(name, 'mark').length > 0,
        `screen:${screen}:drawn`,
      ),
    WAIT,
  );
}

const pathOf = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

async function reached(driver, path) {
  await until(`the address ${path}`, async () => (await pathOf(driver)) === path, WAIT);
}

/** Waits until the player has shown a frame past the start. */
function played(driver) {
  return until(
    'the episode playing',
    () =>
      driver.executeScript(
        "const video = document.querySelector('.player-box video');" +
          'return video !== null && video.currentTime > 0;',
      ),
    WAIT,
  );
}

/** Waits until both lists of the home screen have been drawn. */
export async function homeDrawn(driver) {
  await drawn(driver, 'home.top-ten');
  await drawn(driver, 'home.browser');
}

/** Opens the home screen from the side rail and waits until it is drawn. */
async function goHome(driver) {
  await forgetMarks(driver);
  await click(driver, '.side-rail a', 'Anime');
  await homeDrawn(driver);
}

/**
 * From the home screen: a search, a series, one of its genres, an episode (until it plays), the
 * schedule, the manga home, a manga, its first chapter (until its first page is drawn), the
 * history, the favorites and the settings; then home again.
 */
export async function visitEveryScreen(driver) {
  await driver.findElement(By.css('input[name="q"]')).sendKeys('ksatria', Key.ENTER);
  await findByText(driver, '.search-grid .anime-card-title', SERIES_TITLE);
  await driver.navigate().back();

  await forgetMarks(driver);
  await click(driver, '.top-ten .anime-card-title', `Peringkat 3: ${SERIES_TITLE}`);
  await drawn(driver, 'detail');
  await click(driver, '.detail-genres a', 'Action');
  await until('a genre page', async () => (await pathOf(driver)).startsWith('/genres/'), WAIT);
  await driver.navigate().back();
  await click(driver, '.episode-grid-items a', '12');
  await played(driver);

  await forgetMarks(driver);
  await click(driver, '.side-rail a', 'Jadwal rilis');
  await drawn(driver, 'schedule');

  await forgetMarks(driver);
  await click(driver, '.side-rail a', 'Komik');
  await click(driver, '.paged-grid .anime-card-title', MANGA_TITLE);
  await drawn(driver, 'manga-detail');
  // Its first button: "Mulai baca" the first time, "Lanjut Ch …" in a later round.
  await driver.findElement(By.css('.detail-buttons a.btn-primary')).click();
  await drawn(driver, 'reader.first-page');

  await forgetMarks(driver);
  await click(driver, '.side-rail a', 'Riwayat');
  await drawn(driver, 'history');
  await click(driver, '.side-rail a', 'Favorit');
  await reached(driver, '/favorites');
  await click(driver, '.side-rail a', 'Pengaturan');
  await reached(driver, '/settings');

  await goHome(driver);
}
