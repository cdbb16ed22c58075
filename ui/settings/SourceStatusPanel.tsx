import { Activity } from 'lucide-react';
import { READ_STATE_LABELS, SLOW_READ_MS, type ReadResult } from '../../engine/sourceHealth.ts';
import { SITE_NAMES } from '../../engine/sites.ts';
import { relativeTime } from '../components/index.ts';
import { useLastSiteTrouble } from '../components/siteTrouble.ts';
import { SettingsPanel } from './SettingsPanel.tsx';
import { startSourceCheck, useSourceCheck } from './sourceCheckStore.ts';

const seconds = new Intl.NumberFormat('id-ID', {
  minimumFractionDigits: 1,
  maximumFractionDigits: 1,
});
const clock = new Intl.DateTimeFormat('id-ID', { hour: '2-digit', minute: '2-digit' });

/** A read's time: milliseconds below a second, else seconds; a dash for a read that did not run. */
function durationText(ms: number | null): string {
  if (ms === null) return '—';
  return ms < 1000 ? `${Math.round(ms)} md` : `${seconds.format(ms / 1000)} dtk`;
}

function ReadRow({ read, first }: { read: ReadResult; first: boolean }) {
  return (
    <tr data-state={read.state}>
      <th scope="row">{first ? SITE_NAMES[read.site] : ''}</th>
      <td>
        {read.label}
        {read.note ? <span className="source-status-note">{read.note}</span> : null}
      </td>
      <td>
        <span className="source-status-state">{READ_STATE_LABELS[read.state]}</span>
      </td>
      <td className="source-status-time">{durationText(read.ms)}</td>
    </tr>
  );
}

/** Every site's reads with their states, checked on demand; the last check stays for the run. */
export function SourceStatusPanel() {
  const { last, running } = useSourceCheck();
  const trouble = useLastSiteTrouble();
  return (
    <SettingsPanel title="Status sumber">
      <p className="settings-text">
        Membaca satu halaman dari setiap bagian situs yang dipakai Sorvani. Di atas{' '}
        {SLOW_READ_MS / 1000} detik dianggap lambat.
      </p>
      {last ? (
        <table className="source-status-table">
          <thead>
            <tr>
              <th scope="col">Situs</th>
              <th scope="col">Bacaan</th>
              <th scope="col">Keadaan</th>
              <th scope="col">Waktu</th>
            </tr>
          </thead>
          <tbody>
            {last.reads.map((read, index) => (
              <ReadRow
                key={`${read.site} ${read.label}`}
                read={read}
                first={index === 0 || last.reads[index - 1].site !== read.site}
              />
            ))}
          </tbody>
        </table>
      ) : null}
      <p className="settings-note" role="status">
        {running
          ? 'Memeriksa…'
          : last
            ? `Diperiksa ${relativeTime(last.at)}.`
            : 'Belum diperiksa selama Sorvani berjalan.'}
      </p>
      {trouble ? (
        <p className="settings-note">
          Terakhir bermasalah: {clock.format(trouble.at)}, {trouble.screen}
        </p>
      ) : null}
      <div className="settings-actions">
        <button
          type="button"
          className="btn btn-secondary"
          disabled={running}
          onClick={() => startSourceCheck()}
        >
          <Activity size={18} aria-hidden="true" />
          Periksa sekarang
        </button>
      </div>
    </SettingsPanel>
  );
}
