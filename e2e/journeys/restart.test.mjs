import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { APP_BINARY, launchApp } from '../support/app.mjs';
import { visibleWindows } from '../support/fileChooser.mjs';

const running = () => {
  try {
    return execFileSync('pgrep', ['-f', `^${APP_BINARY}`], { encoding: 'utf8' })
      .trim()
      .split('\n');
  } catch {
    return [];
  }
};

const sorvaniWindows = () => visibleWindows('^Sorvani$');

test('a restart ends the application with status 0 and starts it again with a window', async () => {
  const app = await launchApp({ recordExit: true });
  try {
    const [before] = running();
    assert.ok(before && sorvaniWindows().length === 1);
    // The automation session ends with the process, possibly before this call answers.
    await app.driver
      .executeScript("window.__sorvaniCall('process.restart', '{}')")
      .catch(() => undefined);
    const restarted = () => {
      const now = running();
      return now.length === 1 && now[0] !== before && sorvaniWindows().length === 1;
    };
    for (let i = 0; i < 100 && !restarted(); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(restarted(), `processes ${running()}, windows ${sorvaniWindows()}`);
    // The first process ended with its window still open when the restart was asked.
    const { code, stderr } = await app.exited();
    assert.equal(code, 0, stderr);
    assert.doesNotMatch(stderr, /AddressSanitizer|runtime error:|corrupted|double free/);
  } finally {
    for (const pid of running()) process.kill(Number(pid), 'SIGTERM');
    await app.quit();
  }
});
