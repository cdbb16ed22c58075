import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { SLOW_LOAD_MS } from '../components/QueryStates.tsx';
import { usePlayerBox } from './PlayerBox.tsx';

/** What an embedded player page may do: run, keep its own origin, present and send forms. */
export const EMBED_SANDBOX = 'allow-scripts allow-same-origin allow-presentation allow-forms';
export const EMBED_PERMISSIONS = 'autoplay; fullscreen; encrypted-media; picture-in-picture';

/**
 * A player page of another host in a sandboxed frame. It cannot open windows or navigate the
 * interface, and nothing of its playback is observed: all that is known is whether the frame has
 * loaded, so it says it is loading until then, and afterwards (or once loading is slow) points
 * under the box to the other servers, since a page that loaded may still show no player.
 */
export function EmbedPlayer({ src, title }: { src: string; title: string }) {
  const [loaded, setLoaded] = useState(false);
  const [slow, setSlow] = useState(false);
  const note = usePlayerBox()?.note ?? null;

  useEffect(() => {
    const timer = window.setTimeout(() => setSlow(true), SLOW_LOAD_MS);
    return () => window.clearTimeout(timer);
  }, []);

  return (
    <div className="embed-player">
      {loaded ? null : (
        <p className="player-message embed-loading" role="status">
          Memuat pemutar…
        </p>
      )}
      <iframe
        className="embed-frame"
        src={src}
        title={`Pemutar ${title}`}
        allow={EMBED_PERMISSIONS}
        allowFullScreen
        sandbox={EMBED_SANDBOX}
        onLoad={() => setLoaded(true)}
      />
      {(loaded || slow) && note
        ? createPortal(<p className="player-hint">Pemutar tidak tampil? Coba server lain.</p>, note)
        : null}
    </div>
  );
}
