import { useState } from 'react';
import { ImageOff, RotateCw } from 'lucide-react';
import { ScreenDrawn } from '../components/index.ts';

/** Pages requested at once; the others wait until they come near the view. */
const EAGER_PAGES = 2;

type LoadState = 'loading' | 'done' | 'error';

interface ReaderPageImageProps {
  src: string;
  /** Zero-based place in the chapter. */
  index: number;
  /** Requested at once whatever its place (a paged view shows only what it requests). */
  eager?: boolean;
  /** Told, once the picture has arrived, whether it is wider than tall. */
  onShape?: (index: number, wide: boolean) => void;
}

/** One page of a chapter, with its own failure panel and retry. */
export function ReaderPageImage({ src, index, eager = false, onShape }: ReaderPageImageProps) {
  const [state, setState] = useState<LoadState>('loading');
  const [attempt, setAttempt] = useState(0);
  const number = index + 1;
  const retry = () => {
    setState('loading');
    setAttempt(attempt + 1);
  };
  return (
    <div className="reader-page" data-page-index={index}>
      {state === 'error' ? (
        <div className="reader-page-error">
          <ImageOff size={32} aria-hidden="true" />
          <p>{`Halaman ${number} gagal dimuat.`}</p>
          <button type="button" className="btn btn-sm btn-secondary" onClick={retry}>
            <RotateCw size={14} aria-hidden="true" /> Coba lagi
          </button>
        </div>
      ) : (
        <img
          key={attempt}
          src={src}
          alt={`Halaman ${number}`}
          loading={eager || index < EAGER_PAGES ? 'eager' : 'lazy'}
          decoding="async"
          referrerPolicy="no-referrer"
          draggable={false}
          className={state === 'loading' ? 'skeleton reader-page-loading' : undefined}
          onLoad={(event) => {
            setState('done');
            const image = event.currentTarget;
            onShape?.(index, image.naturalWidth > image.naturalHeight);
          }}
          onError={() => setState('error')}
        />
      )}
      {index === 0 && state === 'done' ? <ScreenDrawn screen="reader.first-page" /> : null}
    </div>
  );
}
