import { CancelledError, QueryClient } from '@tanstack/react-query';
import { hostFetch } from '../bridge/http.ts';
import { malIdQuery, skipTimesQuery } from './queries.ts';
import { fetchMalId, readSkipTimes, skipIntervalAt, type SkipInterval } from './skipTimes.ts';
import { serveFixtureSites } from './testing/support.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();

const client = () => new QueryClient();

describe('fetchMalId', () => {
  test.each([
    ['a title equal to one of a result’s titles', 'Ksatria Bulan Perak', 52101],
    ['the same title in another spelling of case and marks', 'KSATRIA bulan-perak', 52101],
    ['a title that only begins like a result’s', 'Ksatria Bulan', null],
    ['a result with mappings to other catalogues only', 'Aozora Gakuen', null],
    ['a title Kitsu does not know', 'Judul Tak Dikenal', null],
  ])('%s', async (_case, title, expected) => {
    expect(await fetchMalId(title)).toBe(expected);
  });

  it('asks for the mappings with the titles, in one request', async () => {
    await fetchMalId('Ksatria Bulan Perak');
    expect(sites.http.requests.map(({ url }) => url)).toEqual([
      'https://kitsu.app/api/edge/anime?filter[text]=Ksatria%20Bulan%20Perak&page[limit]=3' +
        '&fields[anime]=canonicalTitle,titles,mappings&include=mappings' +
        '&fields[mappings]=externalSite,externalId',
    ]);
  });
});

describe('readSkipTimes', () => {
  const entry = (
    skipType: unknown,
    startTime: unknown,
    endTime: unknown,
    episodeLength = 1420,
  ) => ({
    skipType,
    interval: { startTime, endTime },
    episodeLength,
  });

  it('names mixed openings and endings as openings and endings, and drops odd entries', () => {
    const answer = {
      found: true,
      results: [
        entry('mixed-op', 10, 100),
        entry('ed', 1300, 1390),
        entry('recap', 0, 30),
        entry('preview', 1390, 1420),
        entry('op', 90, 80),
        entry('op', '10', 100),
        entry('op', -5, 40),
        null,
      ],
    };
    expect(readSkipTimes(answer)).toEqual([
      { kind: 'op', start: 10, end: 100, episodeLength: 1420 },
      { kind: 'ed', start: 1300, end: 1390, episodeLength: 1420 },
      { kind: 'recap', start: 0, end: 30, episodeLength: 1420 },
    ]);
  });

  test.each([null, 'text', { results: 'none' }, { found: false }])('%j has none', (answer) => {
    expect(readSkipTimes(answer)).toEqual([]);
  });
});

describe('skipIntervalAt', () => {
  const opening: SkipInterval = { kind: 'op', start: 60, end: 150, episodeLength: 180 };
  const ending: SkipInterval = { kind: 'ed', start: 160, end: 175, episodeLength: 180 };

  test.each([
    [59.9, 180, null],
    [60, 180, 'op'],
    [149.9, 180, 'op'],
    [150, 180, null],
    [165, 180, 'ed'],
    [100, 185, 'op'],
    [100, 175, 'op'],
    [100, 185.1, null],
    [100, 174.9, null],
    [100, 0, null],
    [100, Number.NaN, null],
  ])('at %s s of a %s s video: %s', (time, duration, kind) => {
    expect(skipIntervalAt([opening, ending], time, duration)?.kind ?? null).toBe(kind);
  });
});

describe('the skip-times queries', () => {
  it('find the opening of a known episode through the series’ MyAnimeList id', async () => {
    const malId = await client().fetchQuery(malIdQuery('Ksatria Bulan Perak'));
    expect(malId).toBe(52101);
    expect(await client().fetchQuery(skipTimesQuery(malId, 12))).toEqual([
      { kind: 'op', start: 60, end: 150, episodeLength: 180 },
    ]);
    expect(sites.http.requests.at(-1)?.url).toBe(
      'https://api.aniskip.com/v2/skip-times/52101/12?types[]=op&types[]=mixed-op&types[]=ed' +
        '&types[]=mixed-ed&types[]=recap&episodeLength=0',
    );
  });

  it('give none for an episode the service does not know (its 404)', async () => {
    expect(await client().fetchQuery(skipTimesQuery(52101, 13))).toEqual([]);
  });

  it('give none when the service fails', async () => {
    vi.mocked(hostFetch).mockResolvedValue(new Response('', { status: 500 }));
    expect(await client().fetchQuery(skipTimesQuery(52101, 12))).toEqual([]);
  });

  it('give no id when Kitsu fails', async () => {
    vi.mocked(hostFetch).mockRejectedValue(new Error('tidak terhubung'));
    expect(await client().fetchQuery(malIdQuery('Ksatria Bulan Perak'))).toBeNull();
  });

  it('pass a cancellation on', async () => {
    const client = new QueryClient();
    const pending = client.fetchQuery(skipTimesQuery(52101, 12));
    await client.cancelQueries();
    await expect(pending).rejects.toBeInstanceOf(CancelledError);
  });
});
