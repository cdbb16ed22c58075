/**
 * Runs `run` once the next frame has been painted: the first animation frame's callbacks run
 * before that frame's paint, the second's after it. Answers a cancel.
 */
export function afterNextPaint(run: () => void): () => void {
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(run);
  });
  return () => cancelAnimationFrame(frame);
}
