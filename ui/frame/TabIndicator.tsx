import { useEffect, useLayoutEffect, useRef } from 'react';
import {
  frameStep,
  indicatorShape,
  isSettled,
  restingState,
  stepIndicator,
  type IndicatorState,
} from './tabIndicatorMotion.ts';

interface TabIndicatorProps {
  /** Index of the current tab, −1 when no tab is current. */
  activeIndex: number;
  count: number;
}

interface Animation {
  state: IndicatorState;
  width: number;
  frame: number;
  previous: number | null;
  reducedMotion: boolean;
}

/**
 * The bump and ball above the bottom tab bar. A spring moves them to the current tab; they are
 * drawn straight into the DOM on each animation frame, without rendering the component again.
 * While the bar is not shown (a wide window hides it) they jump to the tab without a frame.
 */
export function TabIndicator({ activeIndex, count }: TabIndicatorProps) {
  const drawing = useRef<SVGSVGElement>(null);
  const outline = useRef<SVGPathElement>(null);
  const fill = useRef<SVGPathElement>(null);
  const ball = useRef<HTMLDivElement>(null);
  const target = useRef({ active: activeIndex, count });
  const animation = useRef<Animation | null>(null);

  const draw = () => {
    const current = animation.current;
    if (!current) return;
    const shape = indicatorShape(current.state, current.width, target.current.count);
    outline.current?.setAttribute('d', shape.outline);
    fill.current?.setAttribute('d', shape.fill);
    if (ball.current) ball.current.style.transform = shape.ball;
  };

  const tick = (now: number) => {
    const current = animation.current;
    if (!current) return;
    const { active } = target.current;
    current.state = stepIndicator(current.state, active, frameStep(now, current.previous));
    current.previous = now;
    if (isSettled(current.state, active)) {
      current.state = restingState(active, current.state);
      current.frame = 0;
      draw();
      return;
    }
    draw();
    current.frame = requestAnimationFrame(tick);
  };

  useLayoutEffect(() => {
    const svg = drawing.current;
    if (!svg) return;
    const current: Animation = {
      state: restingState(target.current.active),
      width: svg.clientWidth,
      frame: 0,
      previous: null,
      reducedMotion: window.matchMedia('(prefers-reduced-motion: reduce)').matches,
    };
    animation.current = current;
    draw();
    const observer = new ResizeObserver((entries) => {
      current.width = entries[0].contentRect.width;
      draw();
    });
    observer.observe(svg);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(current.frame);
      animation.current = null;
    };
    // Set up once; later changes of the tab go through the effect below.
  }, []);

  useEffect(() => {
    target.current = { active: activeIndex, count };
    const current = animation.current;
    if (!current) return;
    if (current.reducedMotion || current.width === 0) {
      current.state = restingState(activeIndex, current.state);
      draw();
    } else if (current.frame === 0) {
      current.previous = null;
      current.frame = requestAnimationFrame(tick);
    }
    // `tick` and `draw` read refs only, so the ones of any render behave alike.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeIndex, count]);

  return (
    <div className="tab-indicator" aria-hidden="true">
      <svg ref={drawing} className="tab-indicator-drawing">
        <path ref={fill} className="tab-indicator-fill" />
        <path ref={outline} className="tab-indicator-outline" />
      </svg>
      <div ref={ball} className="tab-indicator-ball" />
    </div>
  );
}
