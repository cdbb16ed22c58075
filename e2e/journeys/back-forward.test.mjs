// Back and forward as a desktop user goes: Alt+← and Alt+→ on the keyboard, the mouse's back and
// forward buttons, through the X server into the real window; never out of the interface.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp, settle } from '../support/app.mjs';
import { pointSourcesAtFixtures, resetFixtures } from '../support/fixtures.mjs';
import { until } from '../support/page.mjs';

const WAIT = 30_000;

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8' }).trim();

const pathOf = async (driver) => new URL(await driver.getCurrentUrl()).pathname;
const scrollOf = (driver) =>
  driver.executeScript("return document.querySelector('main').scrollTop");

test('Alt+arrows and the mouse buttons go back and forward, never out of the interface', async (t) => {
  await resetFixtures();
  const app = await launchApp();
  const { driver } = app;
  try {
    // The window opens at 1100 × 700 with fresh data folders.
    await pointSourcesAtFixtures(driver);
    const [id] = x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$').split('\n');
    // What a person does: the pointer over the page, the keyboard in the window.
    const press = (keys) => {
      x('xdotool', 'windowfocus', '--sync', id);
      x('xdotool', 'key', '--clearmodifiers', keys);
    };
    const click = (button) =>
      x('xdotool', 'mousemove', '--window', id, '550', '350', 'click', button);

    // The list scrolled down to the browser's cards, and the detail of one of them, once every
    // part of the list has come (no skeleton left), so that its height is the one to return to.
    const card = await driver.wait(
      async () => (await driver.findElements(By.css('.paged-grid a.anime-card')))[0],
      WAIT,
      'the browser shows no card',
    );
    await until(
      'the list complete',
      async () => (await driver.findElements(By.css('main .skeleton'))).length === 0,
      WAIT,
    );
    const offset = await driver.executeScript((link) => {
      const main = document.querySelector('main');
      main.scrollTop += link.getBoundingClientRect().top - 120;
      return main.scrollTop;
    }, card);
    assert.ok(offset > 200, `the list scrolled down: ${offset}`);
    // The scroll event comes with the next frame, as it would from the wheel.
    await settle(driver);
    const detail = new URL(await card.getAttribute('href')).pathname;
    await card.click();
    await driver.wait(async () => (await pathOf(driver)) === detail, WAIT, 'the detail opened');

    const backAndForth = async (back, forward) => {
      back();
      await driver.wait(async () => (await pathOf(driver)) === '/', WAIT, 'back to the list');
      await until(
        `the list at ${offset}`,
        async () => Math.abs((await scrollOf(driver)) - offset) <= 1,
      );
      forward();
      await driver.wait(async () => (await pathOf(driver)) === detail, WAIT, 'forward again');
    };

    await t.test('Alt+← returns to the list at its offset, Alt+→ to the detail', async () => {
      await backAndForth(
        () => press('alt+Left'),
        () => press('alt+Right'),
      );
    });

    await t.test('the mouse buttons 8 and 9 do the same', async () => {
      await backAndForth(
        () => click('8'),
        () => click('9'),
      );
    });

    await t.test('back stays on the first entry and off a page the host replaced', async () => {
      press('alt+Left');
      await driver.wait(async () => (await pathOf(driver)) === '/', WAIT, 'back to the list');
      const stays = async (why) => {
        for (const back of [() => press('alt+Left'), () => click('8')]) {
          // A document that went away, even one the host put back at once, takes this along.
          await driver.executeScript('window.__stayed = true');
          back();
          await new Promise((resolve) => setTimeout(resolve, 1000));
          assert.equal(await driver.getCurrentUrl(), `${EMBEDDED_ORIGIN}/`, why);
          assert.equal(await driver.executeScript('return window.__stayed'), true, why);
        }
      };
      await stays('the first entry');

      // A page that commits without asking (about:blank) is replaced by the interface: it stays
      // in the history right behind it, and back does not lead there.
      const entries = await driver.executeScript('return history.length');
      await driver.executeScript("location.href = 'about:blank'");
      await driver.wait(
        async () =>
          (await driver.executeScript('return history.length')) > entries &&
          (await driver.findElements(By.css('.paged-grid a.anime-card'))).length > 0,
        WAIT,
        'the interface came back after about:blank',
      );
      await stays('the entry after about:blank');
    });
  } finally {
    await app.quit();
  }
});
