// A pull to refresh, as a finger on a touch screen gives it: the test display has no touch
// device, so the touches are dispatched on the scroll area, which is all the gesture listens to.
import { until } from './page.mjs';

const PULL = `
  const area = document.querySelector('main');
  const send = (type, y) => {
    const point = { identifier: 1, clientX: 200, clientY: y, target: area };
    const event = new Event(type, { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'touches', { value: type === 'touchend' ? [] : [point] });
    Object.defineProperty(event, 'changedTouches', { value: [point] });
    area.dispatchEvent(event);
  };
  send('touchstart', 100);
  for (let y = 120; y <= 340; y += 20) send('touchmove', y);
  send('touchend', 340);
`;

const spinning = (driver) =>
  driver.executeScript(
    'return document.querySelector(\'[role="status"][aria-label="Menyegarkan"]\') !== null',
  );

/** Pulls the scroll area down from its top and waits until the refresh it starts has ended. */
export async function pullToRefresh(driver) {
  await driver.executeScript("document.querySelector('main').scrollTop = 0");
  await driver.executeScript(PULL);
  await until('the refresh to start', () => spinning(driver));
  await until('the refresh to end', async () => !(await spinning(driver)), 60_000);
}
