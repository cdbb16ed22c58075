import { act, render, screen } from '@testing-library/react';
import { HeroBackdrop } from './HeroBackdrop.tsx';

describe('HeroBackdrop', () => {
  let frames: FrameRequestCallback[] = [];
  beforeEach(() => {
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
      frames.push(callback);
      return frames.length;
    });
    vi.stubGlobal('cancelAnimationFrame', (id: number) => {
      frames[id - 1] = () => {};
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  /** Runs the callbacks of one animation frame, as the page does before that frame's paint. */
  const nextFrame = () =>
    act(() => {
      const due = frames;
      frames = [];
      for (const callback of due) callback(performance.now());
    });
  const backdrop = (container: HTMLElement) =>
    container.querySelector('.hero-backdrop-layer img')?.getAttribute('src') ?? null;

  test('the header shows at once and its picture joins after the frame that showed it', () => {
    const view = render(
      <HeroBackdrop src="https://otakudesu.test/a.jpg">
        <h1>Ksatria Bulan Perak</h1>
      </HeroBackdrop>,
    );
    expect(screen.getByRole('heading', { name: 'Ksatria Bulan Perak' })).toBeTruthy();
    expect(backdrop(view.container)).toBeNull();
    nextFrame();
    expect(backdrop(view.container)).toBeNull();
    nextFrame();
    expect(backdrop(view.container)).toBe('https://otakudesu.test/a.jpg');

    // Another title on the same screen: its picture waits for its own content's frame.
    view.rerender(
      <HeroBackdrop src="https://otakudesu.test/b.jpg">
        <h1>Penjaga Menara Angin</h1>
      </HeroBackdrop>,
    );
    expect(backdrop(view.container)).toBeNull();
    nextFrame();
    nextFrame();
    expect(backdrop(view.container)).toBe('https://otakudesu.test/b.jpg');
  });
});
