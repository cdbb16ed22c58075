import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { launchApp, settle } from '../support/app.mjs';

const ARTIFACTS = 'e2e/artifacts';

async function saveScreenshot(driver, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  await settle(driver);
  writeFileSync(join(ARTIFACTS, name), await driver.takeScreenshot(), 'base64');
}

async function isShown(driver, selector) {
  const found = await driver.findElements(By.css(selector));
  return found.length > 0 && (await found[0].isDisplayed());
}

async function resizeTo(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(
    async () => (await driver.executeScript('return window.innerWidth')) === width,
    5000,
    `the page did not become ${width} px wide`,
  );
  // Let the tab indicator's spring come to rest before looking.
  await new Promise((resolve) => setTimeout(resolve, 800));
}

test('the frame switches between the side rail and the tab bar at 768 px', async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    await driver.wait(async () => isShown(driver, 'main'), 10000);
    await driver.wait(
      async () => driver.executeScript("return document.fonts.check('700 15px Barlow')"),
      5000,
      'Barlow did not load',
    );

    await resizeTo(driver, 1100, 700);
    assert.equal(await isShown(driver, '.side-rail'), true);
    assert.equal(await isShown(driver, '.tab-bar'), false);
    assert.equal(await isShown(driver, '.mobile-header'), false);
    const current = await driver.findElement(By.css('.side-rail [aria-current="page"]'));
    assert.equal(await current.getText(), 'Anime');
    await saveScreenshot(driver, 'frame-wide.png');

    await resizeTo(driver, 767, 700);
    assert.equal(await isShown(driver, '.side-rail'), false);
    assert.equal(await isShown(driver, '.tab-bar'), true);
    assert.equal(await isShown(driver, '.mobile-header'), true);

    await resizeTo(driver, 400, 700);
    await saveScreenshot(driver, 'frame-narrow.png');
    await driver.findElement(By.css('.tab-bar a[href="/history"]')).click();
    await driver.wait(async () => (await driver.getCurrentUrl()).endsWith('/history'), 5000);
    await new Promise((resolve) => setTimeout(resolve, 800));
    await saveScreenshot(driver, 'frame-narrow-history.png');
  } finally {
    await app.quit();
  }
});

test('reload and zoom shortcuts do nothing', async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    await driver.wait(async () => isShown(driver, 'main'), 10000);
    await driver.executeScript(`
      window.__frameMarker = 'kept';
      window.__cancelled = [];
      window.addEventListener('keydown', (event) => {
        window.__cancelled.push(event.key + ':' + event.defaultPrevented);
      });
    `);
    const actions = () => driver.actions({ async: true });
    await actions().keyDown(Key.CONTROL).sendKeys('r').keyUp(Key.CONTROL).perform();
    await actions().sendKeys(Key.F5).perform();
    await actions().keyDown(Key.CONTROL).sendKeys('=').keyUp(Key.CONTROL).perform();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await settle(driver);
    assert.equal(await driver.executeScript('return window.__frameMarker'), 'kept');
    const seen = await driver.executeScript('return window.__cancelled');
    assert.deepEqual(
      seen.filter((entry) => !entry.startsWith('Control')),
      ['r:true', 'F5:true', '=:true'],
    );
  } finally {
    await app.quit();
  }
});
