// The Japanese title of a series in the real window: the detail screen draws it with a font that
// has its characters, not as the boxes of missing glyphs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from '../support/app.mjs';
import { pointSourcesAtFixtures } from '../support/fixtures.mjs';
import { click, findByText, screenshots } from '../support/page.mjs';

const JAPANESE_TITLE = '銀色の月の騎士';

/**
 * The title's drawn width, and that of the same count of characters no font has (a code point
 * of the last private-use plane), each in the title's own font: where the title's font lacks the
 * characters, both are rows of the same missing-glyph boxes.
 */
const WIDTHS = `
  const title = document.querySelector('.detail-subtitle');
  const width = (text) => {
    const probe = document.createElement('span');
    probe.style.font = getComputedStyle(title).font;
    probe.style.whiteSpace = 'pre';
    probe.textContent = text;
    document.body.append(probe);
    const measured = probe.getBoundingClientRect().width;
    probe.remove();
    return measured;
  };
  const count = [...title.textContent].length;
  return {
    title: width(title.textContent),
    boxes: width('\\u{10FFFD}'.repeat(count)),
    count,
    fontSize: parseFloat(getComputedStyle(title).fontSize),
  };
`;

test('the detail screen draws a Japanese title with a real font', async () => {
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);
    await click(driver, '.top-ten .anime-card-title', 'Peringkat 3: Ksatria Bulan Perak');
    await findByText(driver, '.detail-subtitle', JAPANESE_TITLE);

    const widths = await driver.executeScript(WIDTHS);
    assert.equal(widths.count, 7);
    assert.ok(
      Math.abs(widths.title - widths.boxes) > widths.fontSize / 2,
      `the title is as wide as ${widths.count} missing-glyph boxes: ${JSON.stringify(widths)}`,
    );
    // A CJK font draws each of these characters one em wide.
    const perCharacter = widths.title / widths.count / widths.fontSize;
    assert.ok(perCharacter > 0.9 && perCharacter < 1.1, JSON.stringify(widths));
    await screenshots(driver, 'japanese-title');
  } finally {
    await app.quit();
  }
});
