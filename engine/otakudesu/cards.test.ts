import { searchResultTitle, toAnimeSummary, type AnimeCard } from './cards.ts';

const card = (fields: Partial<AnimeCard>): AnimeCard => ({
  id: 'judul-sub-indo',
  title: 'Judul',
  posterUrl: '',
  episodeText: '',
  ...fields,
});

describe('toAnimeSummary', () => {
  it('keeps a complete card and turns empty texts into null', () => {
    expect(
      toAnimeSummary(card({ posterUrl: '/p.png', episodeText: '12', releaseDay: 'Sabtu' })),
    ).toEqual({
      id: 'judul-sub-indo',
      title: 'Judul',
      posterUrl: '/p.png',
      latestEpisode: 12,
      releaseDay: 'Sabtu',
      latestReleaseDate: null,
    });
    expect(toAnimeSummary(card({ releaseDay: '', latestReleaseDate: '' }))).toMatchObject({
      posterUrl: null,
      latestEpisode: null,
      releaseDay: null,
      latestReleaseDate: null,
    });
  });

  it.each([
    ['no id', { id: '' }],
    ['no title', { title: '' }],
  ])('drops a card with %s', (_case, fields) => {
    expect(toAnimeSummary(card(fields))).toBeNull();
  });

  it.each([
    ['12', 12],
    ['12 Episode', 12],
    ['12.5', 12],
    ['  7', 7],
    ['+3', 3],
    ['Unknown', null],
    ['?', null],
    ['', null],
  ])('reads the episode text %j as latest episode %j', (episodeText, expected) => {
    expect(toAnimeSummary(card({ episodeText }))?.latestEpisode).toBe(expected);
  });
});

describe('searchResultTitle', () => {
  it.each([
    ['Some Title (Episode 1 – 12) Sub Indo', 'Some Title'],
    ['Some Title Sub Indo (Episode 5)', 'Some Title Sub Indo'],
    ['Some Title   Subtitle Indonesia', 'Some Title'],
    ['Some Title SUB INDO', 'Some Title'],
    ['Some Title (episode 3)', 'Some Title'],
    ['Some Title Movie: Gerhana Subtitle Indonesia', 'Some Title Movie: Gerhana'],
    ['Some Title (Episode 1 – 12) Sub Indo (Episode 5)', 'Some Title (Episode 1 – 12) Sub Indo'],
    ['Sub Indo', 'Sub Indo'],
    ['(Episode 1)', ''],
  ])('cleans %j into %j', (text, expected) => {
    expect(searchResultTitle(text)).toBe(expected);
  });
});

describe('hostile titles', () => {
  const spaces = ' '.repeat(20_000);
  it.each([
    ['a run of spaces', `Kisah${spaces}x`, `Kisah${spaces}x`],
    ['a run of spaces before the subtitle words', `Kisah${spaces}Sub Indo`, 'Kisah'],
    ['repeated episode openings', `Kisah ${'(Episode '.repeat(3_000)})`, 'Kisah'],
    [
      'repeated closings',
      `Kisah ${'(Episode 1)'.repeat(2_000)}`,
      `Kisah ${'(Episode 1)'.repeat(1_999)}`,
    ],
  ])('reads a search title of %s like any other', (_case, text, expected) => {
    expect(searchResultTitle(text)).toBe(expected);
  });
});
