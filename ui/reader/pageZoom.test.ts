import { NO_ZOOM, panned, toggledScale, wheelScale, zoomAround } from './pageZoom.ts';

describe('paged zoom', () => {
  it('keeps the spot under the pointer in place', () => {
    const zoom = zoomAround(NO_ZOOM, 2, 300, 200, 800, 600);
    expect(zoom).toEqual({ scale: 2, x: -300, y: -200 });
    // The spot (300, 200) of the pages is drawn at 300 · 2 − 300 = 300: under the pointer still.
    const again = zoomAround(zoom, 3, 300, 200, 800, 600);
    expect(again).toEqual({ scale: 3, x: -600, y: -400 });
  });

  it.each([
    [
      'a corner zoom keeps the pages over the view',
      zoomAround(NO_ZOOM, 2, 0, 0, 800, 600),
      { scale: 2, x: 0, y: 0 },
    ],
    [
      'zooming out to 1 or below resets',
      zoomAround({ scale: 2, x: -300, y: -100 }, 0.5, 10, 10, 800, 600),
      NO_ZOOM,
    ],
    ['the scale stops at 4×', zoomAround(NO_ZOOM, 9, 0, 0, 800, 600), { scale: 4, x: 0, y: 0 }],
    [
      'a drag stops at the pages’ edge',
      panned({ scale: 2, x: -100, y: -100 }, 500, -900, 800, 600),
      { scale: 2, x: 0, y: -600 },
    ],
    ['an unzoomed view does not pan', panned(NO_ZOOM, 50, 50, 800, 600), NO_ZOOM],
  ])('%s', (_name, zoom, expected) => {
    expect(zoom).toEqual(expected);
  });

  it('zooms in on wheel up, out on wheel down; a double click toggles 2× and back', () => {
    expect(wheelScale(NO_ZOOM, -100)).toBeGreaterThan(1);
    expect(wheelScale({ scale: 2, x: 0, y: 0 }, 100)).toBeLessThan(2);
    expect(toggledScale(NO_ZOOM)).toBe(2);
    expect(toggledScale({ scale: 1.3, x: 0, y: 0 })).toBe(1);
  });
});
