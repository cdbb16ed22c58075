import { useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { CalendarX2, Heart } from 'lucide-react';
import { scheduleQuery } from '../../engine/queries.ts';
import { useLibrary, type HistoryEntry, type LibraryState } from '../../library/index.ts';
import { dayColor, EmptyState, QueryStates } from '../components/index.ts';
import { chosenDay, dayDateLabel, orderScheduleDays, type PlacedDay } from './scheduleDays.ts';
import { ScheduleStop } from './ScheduleStop.tsx';

const WEEK = 7;

const favoritesOf = (library: LibraryState) => library.favorites;
const historyOf = (library: LibraryState) => library.history;

function SchedulePlaceholder() {
  return (
    <div aria-hidden="true">
      <div className="scroll-row schedule-days">
        {Array.from({ length: WEEK }, (_, index) => (
          <div key={index} className="skeleton schedule-chip-skeleton" />
        ))}
      </div>
      <div className="skeleton schedule-panel-skeleton" />
    </div>
  );
}

interface DayChipProps {
  day: PlacedDay;
  chosen: boolean;
  onChoose: () => void;
}

function DayChip({ day, chosen, onChoose }: DayChipProps) {
  const color = dayColor(day.day);
  return (
    <button
      type="button"
      className="chip schedule-day-chip"
      aria-pressed={chosen}
      style={chosen && color ? { background: color, borderColor: color } : undefined}
      onClick={onChoose}
    >
      {!chosen && color ? (
        <span className="schedule-day-swatch" style={{ background: color }} />
      ) : null}
      {day.isToday ? `Hari ini · ${day.day}` : day.day}
      <span className="schedule-day-count">{day.anime.length}</span>
    </button>
  );
}

interface DayPanelProps {
  day: PlacedDay;
  now: Date;
  favoritesOnly: boolean;
  favoriteIds: ReadonlySet<string>;
  history: readonly HistoryEntry[];
}

function DayPanel({ day, now, favoritesOnly, favoriteIds, history }: DayPanelProps) {
  const color = dayColor(day.day);
  return (
    <section className="panel schedule-panel">
      <header className="schedule-panel-header">
        <h2 className="schedule-panel-title">
          <span
            className="schedule-panel-swatch"
            style={color ? { background: color } : undefined}
          />
          {dayDateLabel(day, now)}
        </h2>
        <span className="schedule-panel-count">{day.anime.length} judul</span>
      </header>
      {day.anime.length === 0 ? (
        <EmptyState
          icon={CalendarX2}
          className="schedule-empty"
          spacing={0}
          title={favoritesOnly ? 'Tidak ada favorit hari ini' : 'Tidak ada jadwal'}
          body={
            favoritesOnly
              ? `Tidak ada anime favoritmu yang rilis hari ${day.day}.`
              : `Tidak ada jadwal rilis hari ${day.day}.`
          }
        />
      ) : (
        <ol className="schedule-stops">
          {day.anime.map((anime) => (
            <ScheduleStop
              key={anime.id}
              anime={anime}
              color={color}
              favorite={favoriteIds.has(anime.id)}
              watched={history.find((entry) => entry.animeId === anime.id) ?? null}
            />
          ))}
        </ol>
      )}
    </section>
  );
}

/** The week's releases from today on, one day at a time, with the user's own titles marked. */
export function ScheduleScreen() {
  const [chosen, setChosen] = useState<string | null>(null);
  const [favoritesOnly, setFavoritesOnly] = useState(false);
  const schedule = useQuery(scheduleQuery);
  const favorites = useLibrary(favoritesOf);
  const history = useLibrary(historyOf);
  const favoriteIds = useMemo(
    () => new Set(favorites.map((favorite) => favorite.animeId)),
    [favorites],
  );
  const now = new Date();
  const body = (
    <QueryStates query={schedule} screen="schedule" skeleton={<SchedulePlaceholder />}>
      {(entries) => {
        const days = orderScheduleDays(entries, now, favoritesOnly ? favoriteIds : undefined);
        const day = chosenDay(days, chosen);
        return (
          <>
            <div role="group" aria-label="Hari rilis" className="scroll-row schedule-days">
              {days.map((entry) => (
                <DayChip
                  key={entry.day}
                  day={entry}
                  chosen={entry === day}
                  onChoose={() => setChosen(entry.day)}
                />
              ))}
            </div>
            {day ? (
              <DayPanel
                day={day}
                now={now}
                favoritesOnly={favoritesOnly}
                favoriteIds={favoriteIds}
                history={history}
              />
            ) : null}
          </>
        );
      }}
    </QueryStates>
  );

  return (
    <div>
      <div className="schedule-header">
        <h1 className="page-title">Jadwal rilis</h1>
        <button
          type="button"
          className="btn btn-sm btn-ghost schedule-filter"
          aria-pressed={favoritesOnly}
          onClick={() => setFavoritesOnly((on) => !on)}
        >
          <Heart size={16} aria-hidden="true" fill={favoritesOnly ? 'currentColor' : 'none'} />
          Favorit saja
        </button>
      </div>
      <p className="schedule-lead">
        Episode baru tiap pekan, mulai dari hari ini. Stasiun terisi = anime yang sedang kamu
        tonton.
      </p>
      {body}
    </div>
  );
}
