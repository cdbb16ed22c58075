import { useEffect, useState, type ReactNode } from 'react';
import { afterNextPaint } from './afterPaint.ts';
import { pictureAddress } from './PosterImage.tsx';

interface HeroBackdropProps {
  src: string | null | undefined;
  /** Reach over the scroll area's top padding as well as its sides. */
  flush?: boolean;
  children: ReactNode;
}

/**
 * The blurred picture behind the header. Its blur is the costliest paint of a detail screen where
 * only software draws, so it joins the frame after the one that first shows the content: the
 * header's text and poster are not held back by their decoration.
 */
function BackdropLayer({ address }: { address: string }) {
  const [contentPainted, setContentPainted] = useState(false);
  useEffect(() => afterNextPaint(() => setContentPainted(true)), []);
  if (!contentPainted) return null;
  return (
    <div className="hero-backdrop-layer" aria-hidden="true">
      <img src={address} alt="" referrerPolicy="no-referrer" draggable={false} />
    </div>
  );
}

/** The header block of a detail screen, over a blurred, faded copy of its poster. */
export function HeroBackdrop({ src, flush = true, children }: HeroBackdropProps) {
  const address = pictureAddress(src);
  return (
    <div className={flush ? 'hero-backdrop is-flush' : 'hero-backdrop'}>
      {/* A new picture (another title on the same screen) waits for its own content's paint. */}
      {address ? <BackdropLayer key={address} address={address} /> : null}
      {children}
    </div>
  );
}
