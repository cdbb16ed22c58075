import { useEffect, useRef, useState, type PointerEvent, type RefObject } from 'react';
import { NO_ZOOM, panned, toggledScale, wheelScale, zoomAround, type Zoom } from './pageZoom.ts';

/** A point of an event in the spread's own (unzoomed) box, and that box's size. */
function inSpread(stage: HTMLElement, spread: HTMLElement, clientX: number, clientY: number) {
  const box = stage.getBoundingClientRect();
  return {
    x: clientX - box.left - spread.offsetLeft + stage.scrollLeft,
    y: clientY - box.top - spread.offsetTop + stage.scrollTop,
    width: spread.offsetWidth,
    height: spread.offsetHeight,
  };
}

/**
 * The zoom of a paged view's spread: Ctrl and the wheel zoom around the pointer, a double click
 * toggles 2× around it, and a drag pans a zoomed spread. A new spread (`spreadKey`) shows
 * unzoomed. `dragging` tells a click that ends a drag from a click that turns the page.
 */
export function usePagedZoom(
  stage: RefObject<HTMLElement | null>,
  spread: RefObject<HTMLElement | null>,
  spreadKey: string,
) {
  const [zoom, setZoom] = useState<Zoom>(NO_ZOOM);
  const [zoomedKey, setZoomedKey] = useState(spreadKey);
  const drag = useRef<{ x: number; y: number; moved: boolean } | null>(null);
  const dragged = useRef(false);
  if (zoomedKey !== spreadKey) {
    setZoomedKey(spreadKey);
    setZoom(NO_ZOOM);
  }

  useEffect(() => {
    const stageElement = stage.current;
    if (!stageElement) return;
    const onWheel = (event: WheelEvent) => {
      const spreadElement = spread.current;
      if (!event.ctrlKey || !spreadElement) return;
      event.preventDefault();
      const at = inSpread(stageElement, spreadElement, event.clientX, event.clientY);
      setZoom((held) =>
        zoomAround(held, wheelScale(held, event.deltaY), at.x, at.y, at.width, at.height),
      );
    };
    stageElement.addEventListener('wheel', onWheel, { passive: false });
    return () => stageElement.removeEventListener('wheel', onWheel);
  }, [stage, spread]);

  const onDoubleClick = (event: React.MouseEvent) => {
    if (!stage.current || !spread.current) return;
    const at = inSpread(stage.current, spread.current, event.clientX, event.clientY);
    setZoom(zoomAround(zoom, toggledScale(zoom), at.x, at.y, at.width, at.height));
  };

  const onPointerDown = (event: PointerEvent) => {
    dragged.current = false;
    if (zoom.scale <= 1 || event.button !== 0) return;
    drag.current = { x: event.clientX, y: event.clientY, moved: false };
    event.currentTarget.setPointerCapture(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent) => {
    const held = drag.current;
    const spreadElement = spread.current;
    if (!held || !spreadElement) return;
    const dx = event.clientX - held.x;
    const dy = event.clientY - held.y;
    drag.current = {
      x: event.clientX,
      y: event.clientY,
      moved: held.moved || dx !== 0 || dy !== 0,
    };
    setZoom((current) =>
      panned(current, dx, dy, spreadElement.offsetWidth, spreadElement.offsetHeight),
    );
  };
  const onPointerUp = () => {
    dragged.current = drag.current?.moved ?? false;
    drag.current = null;
  };

  return {
    zoom,
    /** Whether the last press dragged the pages, so that its click does not turn them. */
    dragging: () => dragged.current,
    handlers: { onDoubleClick, onPointerDown, onPointerMove, onPointerUp },
  };
}
