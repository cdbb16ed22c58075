import type { StreamServer } from '../../engine/otakudesu/index.ts';
import { MirrorChips } from './MirrorChips.tsx';
import { sameServer } from './servers.ts';

export interface ServerPanelProps {
  servers: readonly StreamServer[];
  qualities: readonly string[];
  /** The server that plays, or null while the default player or the second site plays. */
  active: StreamServer | null;
  onChoose: (server: StreamServer) => void;
  fallbackOffered: boolean;
  fallbackMirror: number | null;
  /** The second site's players while it is in use and its lookup found them. */
  fallbackStreams: readonly string[] | null;
  onFallback: (index: number) => void;
  canGoBack: boolean;
  onBackToDefault: () => void;
}

/** The episode's servers by quality, the second site's copy, and the way back to the default. */
export function ServerPanel(props: ServerPanelProps) {
  const { servers, qualities, active, onChoose, fallbackMirror, fallbackStreams } = props;
  return (
    <section className="panel watch-panel" aria-labelledby="server-panel-title">
      <h2 id="server-panel-title" className="watch-panel-title">
        Server
      </h2>
      <p className="watch-panel-hint">Ganti server kalau video tidak berjalan.</p>
      <div className="server-rows">
        {qualities.map((quality) => (
          <div key={quality} className="server-row">
            <span className="server-quality">{quality}</span>
            <div className="server-chips">
              {servers
                .filter((server) => server.quality === quality)
                .map((server) => (
                  <button
                    key={server.token}
                    type="button"
                    className="chip"
                    aria-pressed={active !== null && sameServer(server, active)}
                    onClick={() => onChoose(server)}
                  >
                    {server.name}
                  </button>
                ))}
            </div>
          </div>
        ))}
        {props.fallbackOffered ? (
          <div className="server-row is-fallback">
            <span className="server-quality">Cadangan</span>
            <div className="server-chips">
              {fallbackStreams ? (
                <MirrorChips
                  addresses={fallbackStreams}
                  selected={fallbackMirror}
                  onChoose={props.onFallback}
                />
              ) : (
                <button
                  type="button"
                  className="chip"
                  aria-pressed={fallbackMirror !== null}
                  onClick={() => props.onFallback(0)}
                >
                  oploverz
                </button>
              )}
            </div>
          </div>
        ) : null}
      </div>
      {props.canGoBack ? (
        <button
          type="button"
          className="btn btn-sm btn-ghost server-default"
          onClick={props.onBackToDefault}
        >
          Kembali ke pemutar default
        </button>
      ) : null}
    </section>
  );
}
