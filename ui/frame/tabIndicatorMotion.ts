/** Where the indicator stands, in tab units, how fast it moves, and how visible it is (0 to 1). */
export interface IndicatorState {
  x: number;
  v: number;
  a: number;
}

/** The drawing's paths and the ball's transform for one state. */
export interface IndicatorShape {
  outline: string;
  fill: string;
  ball: string;
}

const STIFFNESS = 300;
const DAMPING = 24;
const FADE_RATE = 14;
const MAX_STEP_S = 0.032;
const IDLE_STEP_S = 0.016;

const round = (value: number) => Math.round(value * 100) / 100;

/** The state the indicator starts in, and jumps to when motion is reduced. */
export function restingState(active: number, from?: IndicatorState): IndicatorState {
  return { x: active >= 0 ? active : (from?.x ?? 0), v: 0, a: active >= 0 ? 1 : 0 };
}

/** The bump over the active tab, stretched by speed and scaled by visibility, and the ball. */
export function indicatorShape(
  state: IndicatorState,
  width: number,
  count: number,
): IndicatorShape {
  const stretch = Math.min(0.45, 0.05 * Math.abs(state.v));
  const centre = ((state.x + 0.5) * width) / count;
  const bump = 118 * (1 + 1.3 * stretch);
  const height = 24 * (1 - 0.7 * stretch) * state.a;
  const top = 24 - height;
  const [c, b, t] = [round(centre), bump, round(top)];
  const outline =
    `M0 24L${round(c - b / 2)} 24` +
    `C${round(c - b / 4)} 24 ${round(c - b / 4.5)} ${t} ${c} ${t}` +
    `C${round(c + b / 4.5)} ${t} ${round(c + b / 4)} 24 ${round(c + b / 2)} 24` +
    `L${round(width)} 24`;
  const fill = `${outline}L${round(width)} 26L0 26Z`;
  const ball =
    `translate(${round(centre - 23)}px, ${round(8 * stretch)}px) ` +
    `scale(${round((1 + stretch) * state.a)}, ${round((1 - 0.5 * stretch) * state.a)})`;
  return { outline, fill, ball };
}

/** The time step of a frame, in seconds, capped so that a stalled frame does not jump. */
export function frameStep(now: number, previous: number | null): number {
  const elapsed = previous === null ? 0 : now - previous;
  return elapsed === 0 ? IDLE_STEP_S : Math.min(MAX_STEP_S, elapsed / 1000);
}

/** One spring step towards the active tab (none when `active` is −1) and the matching fade. */
export function stepIndicator(state: IndicatorState, active: number, dt: number): IndicatorState {
  let { x, v, a } = state;
  if (active >= 0) {
    v += (STIFFNESS * (active - x) - DAMPING * v) * dt;
    x += v * dt;
  }
  const target = active >= 0 ? 1 : 0;
  a += (target - a) * Math.min(1, FADE_RATE * dt);
  return { x, v, a };
}

/** Whether the indicator is close enough to rest at the active tab to stop animating. */
export function isSettled(state: IndicatorState, active: number): boolean {
  const target = active >= 0 ? 1 : 0;
  const still = active < 0 || (Math.abs(active - state.x) < 0.001 && Math.abs(state.v) < 0.01);
  return still && Math.abs(target - state.a) < 0.01;
}
