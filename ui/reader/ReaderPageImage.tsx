import { useRef, useState } from 'react';
import { ImageOff, RotateCw } from 'lucide-react';
import { useNearView } from './nearView.ts';

/** Pages requested at once; the others wait until they come near the view. */
const EAGER_PAGES = 2;

type LoadState = 'loading' | 'done' | 'error';

interface ReaderPageImageProps {
  src: string;
  /** Zero-based place in the chapter. */
  index: number;
}

/**
 * One page of a chapter, with its own failure panel and retry. A loaded page that has gone far
 * from the view gives up its picture, so that its decoded pixels can be freed, and keeps its
 * height until it comes near again.
 */
export function ReaderPageImage({ src, index }: ReaderPageImageProps) {
  const box = useRef<HTMLDivElement>(null);
  const { near, farHeight } = useNearView(box);
  const [state, setState] = useState<LoadState>('loading');
  const [attempt, setAttempt] = useState(0);
  // The height the page keeps from its release until its picture has come back.
  const [keptHeight, setKeptHeight] = useState<number | null>(null);
  const number = index + 1;
  const released = state === 'done' && !near;

  if (released && keptHeight !== farHeight) setKeptHeight(farHeight);
  const retry = () => {
    setState('loading');
    setAttempt(attempt + 1);
  };
  return (
    <div
      ref={box}
      className="reader-page"
      data-page-index={index}
      style={keptHeight === null ? undefined : { minHeight: keptHeight }}
    >
      {state === 'error' ? (
        <div className="reader-page-error">
          <ImageOff size={32} aria-hidden="true" />
          <p>{`Halaman ${number} gagal dimuat.`}</p>
          <button type="button" className="btn btn-sm btn-secondary" onClick={retry}>
            <RotateCw size={14} aria-hidden="true" /> Coba lagi
          </button>
        </div>
      ) : released ? (
        <div
          role="img"
          aria-label={`Halaman ${number}`}
          className="reader-page-released"
          style={{ height: farHeight }}
        />
      ) : (
        <img
          key={attempt}
          src={src}
          alt={`Halaman ${number}`}
          loading={index < EAGER_PAGES ? 'eager' : 'lazy'}
          decoding="async"
          referrerPolicy="no-referrer"
          draggable={false}
          className={state === 'loading' ? 'skeleton reader-page-loading' : undefined}
          onLoad={() => {
            setState('done');
            setKeptHeight(null);
          }}
          onError={() => setState('error')}
        />
      )}
    </div>
  );
}
