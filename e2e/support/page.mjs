// Finding and pressing what the screens show, as a person looks for it: by its visible text or
// its accessible name, waiting until it is there; and photographing them.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { settle } from './app.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls `probe` until it gives something other than undefined, null or false. */
export async function until(what, probe, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(100);
  }
}

/**
 * The visible element that matches `css` and whose text or accessible label (`aria-label`) is
 * `text`, once there is one.
 */
export function findByText(driver, css, text) {
  return until(`${css} with "${text}"`, () =>
    driver.executeScript(
      `return [...document.querySelectorAll(arguments[0])].find((element) =>
         (element.textContent.trim() === arguments[1] ||
          element.getAttribute('aria-label') === arguments[1]) &&
         element.getClientRects().length > 0) ?? null`,
      css,
      text,
    ),
  );
}

/** Clicks that element; a screen that re-renders under the pointer is simply asked again. */
export async function click(driver, css, text) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await (await findByText(driver, css, text)).click();
    } catch (error) {
      if (error.name !== 'StaleElementReferenceError' || attempt >= 5) throw error;
    }
  }
}

const ARTIFACTS = 'build/artifacts';

/**
 * Photographs the screen at 1100 × 700 and at 400 × 700, scrolled to its top, into
 * `build/artifacts/{name}-wide.png` and `{name}-narrow.png`; the window is wide again afterwards.
 */
export async function screenshots(driver, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  for (const [width, label] of [
    [1100, 'wide'],
    [400, 'narrow'],
  ]) {
    await driver.manage().window().setRect({ width, height: 700 });
    await until(
      `a ${width} px wide page`,
      async () => (await driver.executeScript('return window.innerWidth')) === width,
      30000,
    );
    await driver.executeScript("document.querySelector('main').scrollTo(0, 0)");
    // Let pictures decode and the layout's transitions end before looking.
    await pause(400);
    await settle(driver);
    writeFileSync(join(ARTIFACTS, `${name}-${label}.png`), await driver.takeScreenshot(), 'base64');
  }
  await driver.manage().window().setRect({ width: 1100, height: 700 });
}

/** Types keys into whatever has focus, as a person at the keyboard does. */
export const sendKeys = (driver, ...sequence) =>
  driver
    .actions({ async: true })
    .sendKeys(...sequence)
    .perform();

/** Photographs the window as it stands into `build/artifacts/{name}`. */
export async function screenshot(driver, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  // Let pictures decode and the page's enter animation finish before looking.
  await pause(1000);
  await settle(driver);
  writeFileSync(join(ARTIFACTS, name), await driver.takeScreenshot(), 'base64');
}

/** Sets the window's size and waits until the page has taken the width. */
export async function resizeTo(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  await until(
    `a ${width} px wide page`,
    async () => (await driver.executeScript('return window.innerWidth')) === width,
  );
}
