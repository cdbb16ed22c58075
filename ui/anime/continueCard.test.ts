import { historyRow, progressEntry } from '../../library/fixtures.ts';
import { continuePlan, nextEpisodeOf } from './continueCard.ts';
import { detail } from './testSupport.ts';

const entry = historyRow('kbp', 0, { episodeId: 'kbp-episode-11', episodeTitle: 'Episode 11' });
const series = detail('kbp', { newest: 12 });
const next = nextEpisodeOf(entry, series);

test('the next episode is the one whose title gives the following number', () => {
  expect(next).toEqual({ id: 'kbp-episode-12', title: 'Episode 12' });
  expect(nextEpisodeOf(entry, detail('kbp', { newest: 11 }))).toBeNull();
  expect(nextEpisodeOf(entry, undefined)).toBeNull();
  expect(nextEpisodeOf({ ...entry, episodeTitle: 'OVA' }, series)).toBeNull();
});

test.each([
  [
    '89 s left',
    progressEntry(1351, 1440, 0),
    false,
    'Tonton Ep 12',
    '/watch/kbp-episode-12',
    'sisa 2 menit',
  ],
  [
    '89 s left, next watched',
    progressEntry(1351, 1440, 0),
    true,
    'Tonton Ep 12',
    '/watch/kbp-episode-12',
    'sisa 2 menit',
  ],
  [
    '90 s left',
    progressEntry(1350, 1440, 0),
    false,
    'Lanjut Ep 11',
    '/watch/kbp-episode-11',
    'sisa 2 menit',
  ],
  [
    '30 s left',
    progressEntry(1410, 1440, 0),
    false,
    'Tonton Ep 12',
    '/watch/kbp-episode-12',
    'sisa 1 menit',
  ],
  [
    'past the end',
    progressEntry(1500, 1440, 0),
    false,
    'Tonton Ep 12',
    '/watch/kbp-episode-12',
    null,
  ],
  ['no progress', null, false, 'Lanjut Ep 11', '/watch/kbp-episode-11', null],
])(
  '%s: the button reads %j and opens %s; remaining %j',
  (_, progress, watched, text, to, remaining) => {
    const plan = continuePlan(entry, progress, next, watched);
    expect(plan.button).toEqual({ text, to });
    expect(plan.remaining).toBe(remaining);
    expect(plan.nextOut).toBe(watched ? null : 12);
    expect(plan.current).toBe(11);
  },
);

test('without a next episode the entry plays on, even at its end', () => {
  const plan = continuePlan(entry, progressEntry(1430, 1440, 0), null, false);
  expect(plan).toMatchObject({ nextOut: null, button: { text: 'Lanjut Ep 11' } });
});

test('a movie plays on in the movie screen', () => {
  const movie = historyRow('oploverz:gerhana', 0, {
    episodeId: 'oploverz:gerhana',
    episodeTitle: 'Movie',
  });
  expect(continuePlan(movie, progressEntry(10, 5000, 0), null, false)).toEqual({
    current: null,
    nextOut: null,
    remaining: 'sisa 84 menit',
    button: { text: 'Lanjut Ep Movie', to: '/movie/gerhana' },
  });
});
