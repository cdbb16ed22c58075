import { readFileSync } from 'node:fs';
import { hostFetch } from '../../bridge/http.ts';
import {
  CHAPTER_COUNT,
  longMangaPage,
  PAGE_FILE,
} from '../../e2e/fixtures/komiku/_kisah-seribu-bab.mjs';
import { ApiError } from '../apiError.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { fetchMangaDetail, parseMangaDetail } from './detail.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const PAGES = 'https://komiku.org';
const NOT_FOUND = { name: 'ApiError', message: 'Komik tidak ditemukan.', status: 404 };

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

const page = (body: string) => new DOMParser().parseFromString(body, 'text/html');

describe('fetchMangaDetail', () => {
  it('reads a full page: title by name, author under "Pengarang", chapters without header rows', async () => {
    expect(await fetchMangaDetail('pedang-senja')).toEqual({
      id: 'pedang-senja',
      title: 'Pedang Senja',
      altTitle: null,
      posterUrl: `${PAGES}/uploads/komik/pedang-senja.png`,
      type: 'Manhwa',
      author: 'Raka Wijaya',
      status: 'Ongoing',
      readingDirection: 'Atas ke bawah',
      genres: ['Aksi', 'Fantasi', 'Drama'],
      synopsis:
        'Raka, pendekar muda dari desa di kaki gunung, mencari pedang warisan ayahnya yang hilang saat senja.',
      chapters: [
        { id: 'pedang-senja-chapter-03', title: 'Chapter 03', date: '12/04/2025' },
        { id: 'pedang-senja-chapter-02', title: 'Chapter 02', date: '05/04/2025' },
        { id: 'pedang-senja-chapter-01', title: 'Chapter 01', date: null },
      ],
    });
    expect(http.requests.map(({ url }) => url)).toEqual([`${PAGES}/manga/pedang-senja/`]);
  });

  it('reads a sparse page: title from the heading, no poster, synopsis from its section', async () => {
    expect(await fetchMangaDetail('jinja-no-neko')).toEqual({
      id: 'jinja-no-neko',
      title: 'Jinja no Neko',
      altTitle: '神社の猫',
      posterUrl: null,
      type: 'Manga',
      author: null,
      status: 'End',
      readingDirection: null,
      genres: [],
      synopsis: 'Seekor kucing penjaga kuil dan para pengunjungnya.',
      chapters: [{ id: 'jinja-no-neko-chapter-88', title: 'Chapter 88', date: '01/03/2025' }],
    });
  });

  it('fails as not found for a page with neither chapters nor a poster', async () => {
    await expect(fetchMangaDetail('tanpa-isi')).rejects.toMatchObject(NOT_FOUND);
  });

  it('passes on the status of a page the site does not have', async () => {
    await expect(fetchMangaDetail('tidak-ada')).rejects.toMatchObject({
      message: 'Sumber komik mengembalikan error (404).',
      status: 404,
    });
  });

  it.each([
    '../../wp-login.php',
    '..',
    'pedang-senja/?s=x',
    'pedang-senja#x',
    'a/b',
    'pedang senja',
    '',
  ])('requests nothing for the id %j, which is no slug', async (id) => {
    const failure = await fetchMangaDetail(id).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject(NOT_FOUND);
    expect(http.requests).toEqual([]);
  });

  it('reads all chapters of a title with a thousand, newest first', async () => {
    const { chapters } = await fetchMangaDetail('kisah-seribu-bab');
    expect(chapters).toHaveLength(CHAPTER_COUNT);
    expect(chapters[0]).toEqual({
      id: 'kisah-seribu-bab-chapter-1000',
      title: 'Chapter 1000',
      date: '26/09/2025',
    });
    expect(chapters.at(-1)).toEqual({
      id: 'kisah-seribu-bab-chapter-1',
      title: 'Chapter 1',
      date: '01/01/2023',
    });
  });

  it('serves the thousand-chapter page exactly as its script writes it', () => {
    expect(readFileSync(PAGE_FILE, 'utf8')).toBe(longMangaPage());
  });
});

describe('parseMangaDetail', () => {
  const poster = '<div class="ims"><img src="https://cdn.lain.example/p.jpg"></div>';
  const chapter =
    '<table id="Daftar_Chapter"><tr><td class="judulseries"><a href="/x-chapter-1/">Chapter 1</a></td></tr></table>';

  it.each([
    ['a poster without chapters', poster, 'https://cdn.lain.example/p.jpg', 0],
    ['chapters without a poster', chapter, null, 1],
  ])('accepts %s', (_name, body, posterUrl, chapters) => {
    const detail = parseMangaDetail(page(body), 'x');
    expect(detail.posterUrl).toBe(posterUrl);
    expect(detail.chapters).toHaveLength(chapters);
  });

  it.each([
    [
      'the "Judul:" row first',
      '<h1>Komik Lain</h1></div><table class="inftable"><tr><td>Judul:</td><td>Dari Tabel</td></tr></table><div>',
      'Dari Tabel',
    ],
    [
      'the name in the heading next',
      '<h1>Komik <span itemprop="name">Dari Nama</span></h1>',
      'Dari Nama',
    ],
    ['the heading without its "Komik " prefix', '<h1>KOMIK   Pedang Senja</h1>', 'Pedang Senja'],
    ['the heading as it is without the prefix', '<h1>Komikus Muda</h1>', 'Komikus Muda'],
    ['the id when there is no heading', '<h1> </h1>', 'x'],
  ])('takes the title from %s', (_name, heading, title) => {
    const detail = parseMangaDetail(page(`<div id="Judul">${heading}</div>${chapter}`), 'x');
    expect(detail.title).toBe(title);
  });

  it('takes the "Author" row before "Pengarang"', () => {
    const table =
      '<table class="inftable"><tr><td>Pengarang</td><td>Kedua</td></tr><tr><td>Author</td><td>Pertama</td></tr></table>';
    expect(parseMangaDetail(page(table + chapter), 'x').author).toBe('Pertama');
  });
});
