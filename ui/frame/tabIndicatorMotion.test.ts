import {
  frameStep,
  indicatorShape,
  isSettled,
  restingState,
  stepIndicator,
  type IndicatorState,
} from './tabIndicatorMotion.ts';

function run(state: IndicatorState, active: number, frames: number) {
  let current = state;
  for (let frame = 0; frame < frames; frame++) {
    if (isSettled(current, active)) return { state: current, frames: frame };
    current = stepIndicator(current, active, 0.016);
  }
  return { state: current, frames };
}

test('at rest the bump is 118 px wide and 24 px high over the tab, with the ball at full size', () => {
  const shape = indicatorShape(restingState(2), 500, 5);
  expect(shape.outline).toBe(
    'M0 24L191 24C220.5 24 223.78 0 250 0C276.22 0 279.5 24 309 24L500 24',
  );
  expect(shape.fill).toBe(`${shape.outline}L500 26L0 26Z`);
  expect(shape.ball).toBe('translate(227px, 0px) scale(1, 1)');
});

test('speed stretches the bump, flattens it and squashes the ball, up to a limit', () => {
  const fast = indicatorShape({ x: 2, v: 100, a: 1 }, 500, 5);
  // stretch 0.45: width 118 × 1.585, height 24 × 0.685
  expect(fast.outline).toBe(
    'M0 24L156.49 24C203.24 24 208.44 7.56 250 7.56C291.56 7.56 296.76 24 343.52 24L500 24',
  );
  expect(fast.ball).toBe('translate(227px, 3.6px) scale(1.45, 0.78)');
});

test('without a current tab the bump and the ball shrink to nothing', () => {
  const { state } = run(restingState(1), -1, 200);
  expect(state.a).toBeLessThan(0.01);
  expect(state.x).toBe(1);
  expect(indicatorShape(restingState(-1, state), 500, 5).ball).toBe(
    'translate(127px, 0px) scale(0, 0)',
  );
});

test('the spring carries the indicator to the new tab and comes to rest there', () => {
  const { state, frames } = run(restingState(0), 3, 600);
  expect(isSettled(state, 3)).toBe(true);
  expect(Math.abs(state.x - 3)).toBeLessThan(0.001);
  expect(frames).toBeLessThan(120);
});

test('returning from no tab grows the indicator back at the new tab', () => {
  const hidden = restingState(-1, { x: 4, v: 0, a: 0 });
  const { state } = run(hidden, 0, 600);
  expect(isSettled(state, 0)).toBe(true);
  expect(state.a).toBeGreaterThan(0.99);
});

test.each([
  [1000, null, 0.016],
  [1000, 1000, 0.016],
  [1016, 1000, 0.016],
  [1008, 1000, 0.008],
  [1500, 1000, 0.032],
])('a frame at %s after %s steps %s s', (now, previous, step) => {
  expect(frameStep(now, previous)).toBeCloseTo(step, 6);
});
