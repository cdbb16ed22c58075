/** A paged view's zoom: the scale, and the shift of the zoomed pages, in pixels. */
export interface Zoom {
  readonly scale: number;
  readonly x: number;
  readonly y: number;
}

export const NO_ZOOM: Zoom = { scale: 1, x: 0, y: 0 };

/** The zoom reached by Ctrl and the wheel, and the one a double click toggles to. */
export const MAX_SCALE = 4;
export const DOUBLE_SCALE = 2;

/** The share by which one pixel of wheel travel scales the pages. */
const WHEEL_RATE = 0.002;

/** Keeps the zoomed pages over the whole view: no edge of them comes inside the view's edges. */
function clamped(zoom: Zoom, width: number, height: number): Zoom {
  if (zoom.scale <= 1) return NO_ZOOM;
  const x = Math.min(0, Math.max(width * (1 - zoom.scale), zoom.x));
  const y = Math.min(0, Math.max(height * (1 - zoom.scale), zoom.y));
  return { scale: zoom.scale, x, y };
}

/**
 * Zooms to `scale` around the point (`px`, `py`) of a view `width` × `height`: the spot of the
 * pages under that point stays under it.
 */
export function zoomAround(
  zoom: Zoom,
  scale: number,
  px: number,
  py: number,
  width: number,
  height: number,
): Zoom {
  const next = Math.min(MAX_SCALE, Math.max(1, scale));
  const ratio = next / zoom.scale;
  return clamped(
    { scale: next, x: px - (px - zoom.x) * ratio, y: py - (py - zoom.y) * ratio },
    width,
    height,
  );
}

/** The scale after a wheel movement of `deltaY` pixels (down zooms out). */
export function wheelScale(zoom: Zoom, deltaY: number): number {
  return zoom.scale * Math.exp(-deltaY * WHEEL_RATE);
}

/** A double click zooms an unzoomed view to 2× and any zoomed view back out. */
export function toggledScale(zoom: Zoom): number {
  return zoom.scale > 1 ? 1 : DOUBLE_SCALE;
}

/** The zoom after dragging the pages by (`dx`, `dy`). */
export function panned(zoom: Zoom, dx: number, dy: number, width: number, height: number): Zoom {
  return clamped({ scale: zoom.scale, x: zoom.x + dx, y: zoom.y + dy }, width, height);
}
