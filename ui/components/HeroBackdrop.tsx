import type { ReactNode } from 'react';
import { pictureAddress } from './PosterImage.tsx';

interface HeroBackdropProps {
  src: string | null | undefined;
  /** Reach over the scroll area's top padding as well as its sides. */
  flush?: boolean;
  children: ReactNode;
}

/** The header block of a detail screen, over a blurred, faded copy of its poster. */
export function HeroBackdrop({ src, flush = true, children }: HeroBackdropProps) {
  const address = pictureAddress(src);
  return (
    <div className={flush ? 'hero-backdrop is-flush' : 'hero-backdrop'}>
      {address ? (
        <div className="hero-backdrop-layer" aria-hidden="true">
          <img src={address} alt="" referrerPolicy="no-referrer" draggable={false} />
        </div>
      ) : null}
      {children}
    </div>
  );
}
