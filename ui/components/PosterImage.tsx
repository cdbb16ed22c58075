import { useState } from 'react';
import { ImageOff } from 'lucide-react';
import { currentAddressOf } from '../../engine/registry.ts';
import { parseUrl } from '../../engine/url.ts';

interface PosterImageProps {
  src: string | null | undefined;
  title: string;
  /** Size and shape: the box fills whatever the caller's class gives it. */
  className?: string;
}

/**
 * A picture address the page may load: an absolute http or https address, read from its site's
 * current origin when it was kept from an earlier one. Anything else counts as no picture: a
 * relative path would be asked of the application's own origin, and data or script addresses
 * are not pictures of the sites.
 */
export function pictureAddress(src: string | null | undefined): string | null {
  if (!src) return null;
  const url = parseUrl(src);
  return url && (url.protocol === 'https:' || url.protocol === 'http:')
    ? currentAddressOf(url.href)
    : null;
}

/**
 * A poster in a raised box; a missing, unusable or failed picture shows the placeholder for
 * good.
 */
export function PosterImage({ src, title, className }: PosterImageProps) {
  const [failed, setFailed] = useState(false);
  const address = pictureAddress(src);
  const classes = className ? `poster-image ${className}` : 'poster-image';
  return (
    <div className={classes}>
      {address && !failed ? (
        <img
          src={address}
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
