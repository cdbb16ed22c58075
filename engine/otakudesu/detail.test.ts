import { fetchAnimeDetail, parseAnimeDetail } from './detail.ts';
import { documentOf, failureOf, serveFixtureSites } from '../testing/support.ts';
import { SITE } from './testSupport.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();

const episodes = (slug: string, from: number, to: number) =>
  Array.from({ length: from - to + 1 }, (_, i) => ({
    id: `${slug}-episode-${from - i}-sub-indo`,
    title: `Episode ${from - i}`,
  }));

/** A detail page made of the given parts of the site's detail markup. */
const detailPage = (parts: { info?: string[]; heading?: string; lists?: string }) =>
  documentOf(`
    <div class="venser">
      ${parts.heading === undefined ? '' : `<div class="jdlrx"><h1>${parts.heading}</h1></div>`}
      <div class="fotoanime"><div class="infozingle">${(parts.info ?? [])
        .map((row) => `<p><span>${row}</span></p>`)
        .join('')}</div></div>
      ${parts.lists ?? ''}
    </div>`);

describe('fetchAnimeDetail', () => {
  it('reads an ongoing series, taking the episode list that follows a batch list', async () => {
    const detail = await fetchAnimeDetail('ksatria-bulan-perak-sub-indo');
    expect(sites.http.requests.map((request) => request.url)).toEqual([
      `${SITE}/anime/ksatria-bulan-perak-sub-indo/`,
    ]);
    expect(detail).toEqual({
      id: 'ksatria-bulan-perak-sub-indo',
      title: 'Ksatria Bulan Perak',
      japaneseTitle: '銀色の月の騎士',
      posterUrl: `${SITE}/wp-content/uploads/2025/04/poster-biru.png`,
      score: '7.90',
      type: 'TV',
      status: 'Ongoing',
      totalEpisodes: 'Unknown',
      duration: '24 min. per ep.',
      aired: 'Jan 04, 2025',
      studios: 'Studio Rembulan',
      genres: [
        { id: 'action', title: 'Action' },
        { id: 'fantasy', title: 'Fantasy' },
        { id: 'shounen', title: 'Shounen' },
      ],
      synopsis: [
        'Di kerajaan yang diterangi dua bulan, seorang ksatria muda ditugasi menjaga gerbang bulan perak.',
        'Ketika gerbang itu retak, ia harus memilih antara sumpahnya dan satu-satunya keluarga yang tersisa.',
      ],
      episodes: episodes('ksatria-bulan-perak', 12, 1),
    });
  });

  it('reads a finished series with an untidy info box and no synopsis', async () => {
    const detail = await fetchAnimeDetail('langit-biru-sekolah-sub-indo');
    expect(detail).toMatchObject({
      title: 'Langit Biru Sekolah: Musim Pertama',
      japaneseTitle: null,
      posterUrl: `${SITE}/wp-content/uploads/2025/04/poster-hijau.png`,
      score: null,
      status: 'Completed',
      totalEpisodes: '12',
      duration: '23 min. per ep.',
      studios: 'Studio Langit: Divisi 2',
      genres: [
        { id: 'comedy', title: 'Comedy' },
        { id: 'school', title: 'School' },
      ],
      synopsis: [],
    });
    expect(detail.episodes).toEqual([
      {
        id: 'langit-biru-sekolah-ova-sub-indo',
        title: 'Langit Biru Sekolah OVA Subtitle Indonesia',
      },
      ...episodes('langit-biru-sekolah', 12, 1),
      { id: 'langit-biru-sekolah-spesial-sub-indo', title: '' },
    ]);
  });

  it('reads all 1,200 episodes of a long series in page order', async () => {
    const detail = await fetchAnimeDetail('bajak-laut-samudra-raya-sub-indo');
    expect(detail.episodes).toHaveLength(1200);
    expect(detail.episodes).toEqual(episodes('bajak-laut-samudra-raya', 1200, 1));
  });

  it.each([
    ['a page without a title', 'judul-hilang-sub-indo', ['Anime tidak ditemukan.', 404]],
    ["the site's 404", 'fault-404', ['Sumber anime mengembalikan error (404).', 404]],
    ["the site's 500", 'fault-500', ['Sumber anime mengembalikan error (500).', 500]],
    ['an empty answer', 'fault-empty', ['Sumber anime mengembalikan halaman kosong.', undefined]],
  ])('fails on %s', async (_case, id, failure) => {
    expect(await failureOf(fetchAnimeDetail(id))).toEqual(failure);
  });

  it('encodes the id as a URI component', async () => {
    await fetchAnimeDetail('kisah: awal/akhir ñ').catch(() => undefined);
    expect(sites.http.requests[0].url).toBe(`${SITE}/anime/kisah%3A%20awal%2Fakhir%20%C3%B1/`);
  });
});

describe('parseAnimeDetail', () => {
  it.each([
    ['a title row with colons in its value', ['<b>Judul</b>: Kisah: Awal'], 'Kisah', 'Kisah: Awal'],
    [
      'no title row: the first heading',
      ['<b>Skor</b>: 8'],
      ' Kisah Lain Sub Indo ',
      'Kisah Lain Sub Indo',
    ],
    ['an empty title row: the first heading', ['<b>Judul</b>:   '], 'Kisah', 'Kisah'],
    ['a title key in other case and spacing', ['  JUDUL :Kisah'], undefined, 'Kisah'],
    ['a later title row', ['<b>Judul</b>: Satu', '<b>Judul</b>: Dua'], undefined, 'Dua'],
  ])('takes the title from %s', (_case, info, heading, title) => {
    expect(parseAnimeDetail(detailPage({ info, heading }), 'x').title).toBe(title);
  });

  it.each([
    [
      'a script, a style and fallback markup inside the title row',
      [
        '<b>Judul</b>: Kisah<script>var t = "Palsu";</script><style>b{}</style><noscript>x</noscript>',
      ],
      'Kisah',
    ],
    [
      'scripts inside the heading',
      [],
      '<script>document.title = "Palsu"</script>Kisah<noscript>Aktifkan skrip</noscript>',
    ],
  ])('reads no hidden content as text: %s', (_case, info, heading) => {
    expect(parseAnimeDetail(detailPage({ info, heading }), 'x').title).toBe('Kisah');
  });

  it.each([
    ['a root-relative address', '<img src="/wp-content/p.png">', `${SITE}/wp-content/p.png`],
    ['a scheme-relative address', '<img src="//cdn.example/p.png">', 'https://cdn.example/p.png'],
    [
      'a lazy address relative to the page',
      '<img src="data:image/gif;base64,R0l" data-src="p.png">',
      `${SITE}/anime/kisah/p.png`,
    ],
    ['a placeholder alone', '<img src="data:image/gif;base64,R0l">', null],
    ['a script address', '<img src="javascript:alert(1)">', null],
  ])('resolves a poster with %s against its page', async (_case, image, posterUrl) => {
    sites.http.override('otakudesu', '/anime/kisah/', {
      body: `<h1>Kisah</h1><div class="fotoanime">${image}</div>`,
      contentType: 'text/html',
    });
    expect((await fetchAnimeDetail('kisah')).posterUrl).toBe(posterUrl);
  });

  it.each([
    ['no title row and no heading', {}],
    ['an empty heading', { heading: '  \n ' }],
    ['a row without a colon', { info: ['<b>Judul</b> Kisah'] }],
  ])('fails as not found on a page with %s', (_case, parts) => {
    expect(() => parseAnimeDetail(detailPage(parts), 'x')).toThrow(
      expect.objectContaining({ name: 'ApiError', message: 'Anime tidak ditemukan.', status: 404 }),
    );
  });

  it('leaves fields without rows null and lists without elements empty', () => {
    expect(parseAnimeDetail(detailPage({ heading: 'Kisah' }), 'kisah-sub-indo')).toEqual({
      id: 'kisah-sub-indo',
      title: 'Kisah',
      japaneseTitle: null,
      posterUrl: null,
      score: null,
      type: null,
      status: null,
      totalEpisodes: null,
      duration: null,
      aired: null,
      studios: null,
      genres: [],
      synopsis: [],
      episodes: [],
    });
  });

  const header = (text: string) =>
    `<div class="smokelister"><span class="monktit">${text}</span></div>`;
  const list = (...slugs: string[]) =>
    `<ul>${slugs.map((slug) => `<li><span><a href="/episode/${slug}/">Kisah Episode 1</a></span></li>`).join('')}</ul>`;

  it.each([
    [
      'the first episode header',
      header('Kisah Episode List') + list('a') + header('Kisah Episode Lain') + list('b'),
      ['a'],
    ],
    [
      'an episode header after a batch header',
      header('Kisah Batch Episode 1 – 12') +
        list('batch') +
        header('kisah episode list') +
        list('e'),
      ['e'],
    ],
    ['no episode header', header('Kisah Lengkap') + list('a'), []],
    [
      'an episode header at the end of its parent',
      `<div>${header('Kisah Episode List')}</div>${list('a')}`,
      [],
    ],
    [
      'an element right after the header that is no list',
      header('Kisah Episode List') + '<p>Belum ada.</p>' + list('a'),
      [],
    ],
  ])('reads the episode list after %s', (_case, lists, ids) => {
    const detail = parseAnimeDetail(detailPage({ heading: 'Kisah', lists }), 'x');
    expect(detail.episodes.map((episode) => episode.id)).toEqual(ids);
  });

  it.each([
    ['Nama Episode 5 Subtitle Indonesia', 'Episode 5'],
    ['Nama Episode  12 END', 'Episode 12'],
    ['Nama Episode 12.5', 'Episode 12'],
    ['Nama episode 5', 'Nama episode 5'],
    ['Nama Episode Spesial', 'Nama Episode Spesial'],
    ['  ', ''],
  ])('titles the episode link %j as %j', (text, title) => {
    const lists = `${header('Episode List')}<ul><li><a href="/episode/e/">${text}</a></li></ul>`;
    expect(parseAnimeDetail(detailPage({ heading: 'Kisah', lists }), 'x').episodes).toEqual([
      { id: 'e', title },
    ]);
  });
});
