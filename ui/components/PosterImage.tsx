import { useState } from 'react';
import { ImageOff } from 'lucide-react';

interface PosterImageProps {
  src: string | null | undefined;
  title: string;
  /** Size and shape: the box fills whatever the caller's class gives it. */
  className?: string;
}

/** A poster in a raised box; a missing or failed picture shows the placeholder for good. */
export function PosterImage({ src, title, className }: PosterImageProps) {
  const [failed, setFailed] = useState(false);
  const classes = className ? `poster-image ${className}` : 'poster-image';
  return (
    <div className={classes}>
      {src && !failed ? (
        <img
          src={src}
          alt={`Poster ${title}`}
          loading="lazy"
          referrerPolicy="no-referrer"
          draggable={false}
          onError={() => setFailed(true)}
        />
      ) : (
        <span role="img" aria-label="Poster tidak tersedia">
          <ImageOff size={28} aria-hidden="true" />
        </span>
      )}
    </div>
  );
}
