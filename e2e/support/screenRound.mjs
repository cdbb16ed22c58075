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

/** Screen changes that one round makes, the return home included. */
export const ROUND_SCREEN_CHANGES = 14;

/** Scrolls the reader from its first page to its footer at a reader's steady pace. */
const READ_TO_END = `
  const done = arguments[arguments.length - 1];
  const area = document.querySelector('main');
  area.scrollTop = 0;
  let last = null;
  const step = (now) => {
    if (last !== null) area.scrollTop += Math.min(((now - last) / 1000) * 3000, area.clientHeight);
    last = now;
    if (area.scrollTop >= area.scrollHeight - area.clientHeight - 1) done();
    else requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
`;

/**
 * From the home screen: a search, a series, one of its genres, the episode numbered `episode`
 * (until it plays, then `playMs` more), the schedule, the manga home, a manga, its chapter (until
 * its first page is drawn; then down to its end with `readToEnd`), the history, the favorites and
 * the settings; then home again.
 */
export async function visitEveryScreen(
  driver,
  { episode = '12', playMs = 0, readToEnd = false } = {},
) {
  await driver.findElement(By.css('input[name="q"]')).sendKeys('ksatria', Key.ENTER);
  await findByText(driver, '.search-grid .anime-card-title', SERIES_TITLE);
  await driver.navigate().back();

  await forgetMarks(driver);
  await click(driver, '.top-ten .anime-card-title', `Peringkat 3: ${SERIES_TITLE}`);
  await drawn(driver, 'detail');
  await click(driver, '.detail-genres a', 'Action');
  await until('a genre page', async () => (await pathOf(driver)).startsWith('/genres/'), WAIT);
  await driver.navigate().back();
  await click(driver, '.episode-grid-items a', episode);
  await played(driver);
  await new Promise((resolve) => setTimeout(resolve, playMs));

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
  if (readToEnd) await driver.executeAsyncScript(READ_TO_END);

  await forgetMarks(driver);
  await click(driver, '.side-rail a', 'Riwayat');
  await drawn(driver, 'history');
  await click(driver, '.side-rail a', 'Favorit');
  await reached(driver, '/favorites');
  await click(driver, '.side-rail a', 'Pengaturan');
  await reached(driver, '/settings');

  await goHome(driver);
}
