import { useEffect, useRef, useState, type RefObject } from 'react';
import { ImageOff, RotateCw } from 'lucide-react';
import { ScreenDrawn } from '../components/index.ts';

/** Pages requested at once; the others wait until they come near the view. */
const EAGER_PAGES = 2;

/** A strip's page farther than this from the view gives up its picture for a box of its size. */
const FAR_MARGIN = '300% 0px';

/** What a picture let go shows while it is collected: one transparent pixel. */
const BLANK_PICTURE = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';

type LoadState = 'loading' | 'done' | 'error';

interface ReaderPageImageProps {
  src: string;
  /** Zero-based place in the chapter. */
  index: number;
  /** Requested at once whatever its place (a paged view shows only what it requests). */
  eager?: boolean;
  /** Told, once the picture has arrived, whether it is wider than tall. */
  onShape?: (index: number, wide: boolean) => void;
  /** The scroll area of a strip: far from its view a loaded page is a box of its height. */
  area?: RefObject<HTMLElement | null>;
}

/** Whether the page box lies far from the area's view; never while there is no area. */
function useFar(
  box: RefObject<HTMLElement | null>,
  area: RefObject<HTMLElement | null> | undefined,
  loaded: boolean,
): boolean {
  const [far, setFar] = useState(false);
  useEffect(() => {
    const element = box.current;
    const root = area?.current;
    if (!element || !root || !loaded) return;
    const observer = new IntersectionObserver(([entry]) => setFar(!entry.isIntersecting), {
      root,
      rootMargin: FAR_MARGIN,
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [box, area, loaded]);
  return loaded && far;
}

/**
 * One page of a chapter, with its own failure panel and retry. A picture that leaves the
 * document gives its decoded data back at once rather than when its element is collected.
 */
export function ReaderPageImage({
  src,
  index,
  eager = false,
  onShape,
  area,
}: ReaderPageImageProps) {
  const [state, setState] = useState<LoadState>('loading');
  const [attempt, setAttempt] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const image = useRef<HTMLImageElement>(null);
  // The picture's proportions, once known: a strip's box keeps them while its picture is away.
  const [proportions, setProportions] = useState<string | null>(null);
  const far = useFar(box, area, state === 'done' && proportions !== null);
  const number = index + 1;
  const retry = () => {
    setState('loading');
    setAttempt(attempt + 1);
  };
  const shown = state !== 'error' && !far;
  useEffect(() => {
    const element = image.current;
    return () => {
      if (element) element.src = BLANK_PICTURE;
    };
  }, [attempt, shown]);
  return (
    <div
      ref={box}
      className="reader-page"
      data-page-index={index}
      style={area && proportions ? { aspectRatio: proportions } : undefined}
    >
      {state === 'error' ? (
        <div className="reader-page-error">
          <ImageOff size={32} aria-hidden="true" />
          <p>{`Halaman ${number} gagal dimuat.`}</p>
          <button type="button" className="btn btn-sm btn-secondary" onClick={retry}>
            <RotateCw size={14} aria-hidden="true" /> Coba lagi
          </button>
        </div>
      ) : shown ? (
        <img
          ref={image}
          key={attempt}
          src={src}
          alt={`Halaman ${number}`}
          loading={eager || index < EAGER_PAGES ? 'eager' : 'lazy'}
          decoding="async"
          referrerPolicy="no-referrer"
          draggable={false}
          className={state === 'loading' ? 'skeleton reader-page-loading' : undefined}
          onLoad={(event) => {
            const element = event.currentTarget;
            if (!element.isConnected) return;
            setState('done');
            setProportions(`${element.naturalWidth} / ${element.naturalHeight}`);
            onShape?.(index, element.naturalWidth > element.naturalHeight);
          }}
          onError={(event) => {
            if (event.currentTarget.isConnected) setState('error');
          }}
        />
      ) : null}
      {index === 0 && state === 'done' ? <ScreenDrawn screen="reader.first-page" /> : null}
    </div>
  );
}
