import { useState } from 'react';
import { Link } from 'react-router';
import { BookOpen, Pause, Play, RotateCw, Trash2, X, type LucideIcon } from 'lucide-react';
import type { Download } from '../../bridge/index.ts';
import { downloadLabel, useDownloadActions } from '../../services/downloads.ts';
import {
  animePath,
  downloadWatchPath,
  InlineConfirm,
  mangaPath,
  PosterImage,
  readPath,
} from '../components/index.ts';
import { amountText, percentDone, stateText } from './downloadText.ts';

type Actions = ReturnType<typeof useDownloadActions>;

interface RowAction {
  label: string;
  icon: LucideIcon;
  primary?: boolean;
  run: (actions: Actions, item: Download, ask: () => void) => void;
}

const PAUSE: RowAction = {
  label: 'Jeda',
  icon: Pause,
  run: (actions, item) => actions.pause.mutate(item.id),
};
const RESUME: RowAction = {
  label: 'Lanjutkan',
  icon: Play,
  primary: true,
  run: (actions, item) => actions.resume.mutate(item.id),
};
const RETRY: RowAction = { ...RESUME, label: 'Coba lagi', icon: RotateCw };
const FETCH_AGAIN: RowAction = { ...RESUME, label: 'Unduh lagi', icon: RotateCw };
const CANCEL: RowAction = {
  label: 'Batalkan',
  icon: X,
  run: (actions, item) => actions.cancel.mutate(item.id),
};
const DELETE: RowAction = { label: 'Hapus unduhan', icon: Trash2, run: (_a, _i, ask) => ask() };

/** What can be done with a download in each state, besides opening a finished one. */
const ACTIONS: Record<Download['state'], readonly RowAction[]> = {
  queued: [PAUSE, CANCEL],
  running: [PAUSE, CANCEL],
  paused: [RESUME, CANCEL],
  failed: [RETRY, CANCEL],
  done: [DELETE],
  missing: [FETCH_AGAIN, DELETE],
};

/** One download: what it is, how far it got, and what can be done with it now. */
export function DownloadRow({ item }: { item: Download }) {
  const actions = useDownloadActions();
  const [asking, setAsking] = useState(false);
  const percent = percentDone(item);
  const label = downloadLabel(item);
  const seriesPath = item.seriesId
    ? item.kind === 'episode'
      ? animePath(item.seriesId)
      : mangaPath(item.seriesId)
    : null;
  const openPath = item.kind === 'episode' ? downloadWatchPath(item.itemId) : readPath(item.itemId);
  const error =
    [actions.pause, actions.resume, actions.cancel, actions.remove].find((m) => m.error)?.error ??
    null;

  return (
    <li className="panel download-row" aria-label={`${item.title} ${label}`}>
      <div className="history-row-poster" aria-hidden="true">
        <PosterImage src={item.poster || null} title={item.title} />
      </div>
      <div className="history-row-body">
        {seriesPath ? (
          <Link to={seriesPath} className="history-row-title">
            {item.title}
          </Link>
        ) : (
          <p className="history-row-title">{item.title}</p>
        )}
        <p className="history-row-meta">
          {label} ·{' '}
          <span className={`download-state download-state-${item.state}`}>{stateText(item)}</span>
        </p>
        {item.state !== 'done' && item.state !== 'missing' ? (
          <div className="download-progress">
            <div
              className="download-bar"
              role="progressbar"
              aria-label={`Kemajuan ${label}`}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={percent ?? undefined}
            >
              <div className="download-bar-fill" style={{ width: `${percent ?? 0}%` }} />
            </div>
            <span className="download-percent">{percent === null ? '' : `${percent}%`}</span>
          </div>
        ) : null}
        <p className="download-amount">{amountText(item)}</p>
        {error ? <p className="download-error">{error.message}</p> : null}
      </div>
      <div className="download-row-actions">
        {asking ? (
          <InlineConfirm
            label="Konfirmasi hapus unduhan"
            question="Hapus file ini dari perangkat?"
            confirmLabel="Hapus"
            onConfirm={() => {
              setAsking(false);
              actions.remove.mutate(item.id);
            }}
            onCancel={() => setAsking(false)}
          />
        ) : (
          <>
            {item.state === 'done' ? (
              <Link to={openPath} className="btn btn-sm btn-primary">
                {item.kind === 'episode' ? (
                  <Play size={16} aria-hidden="true" />
                ) : (
                  <BookOpen size={16} aria-hidden="true" />
                )}
                {item.kind === 'episode' ? 'Putar' : 'Baca'}
              </Link>
            ) : null}
            {ACTIONS[item.state].map((action) => {
              const Icon = action.icon;
              return (
                <button
                  key={action.label}
                  type="button"
                  className={`btn btn-sm ${action.primary ? 'btn-primary' : 'btn-secondary'}`}
                  onClick={() => action.run(actions, item, () => setAsking(true))}
                >
                  <Icon size={16} aria-hidden="true" /> {action.label}
                </button>
              );
            })}
          </>
        )}
      </div>
    </li>
  );
}
