import { act, screen, within } from '@testing-library/react';
import { hostFetch } from '../../bridge/http.ts';
import { fixtureHttp, type FixtureHttp } from '../../engine/testing/fixtureHttp.ts';
import {
  DEFAULT_LIBRARY,
  commitLibrary,
  currentLibrary,
  markChaptersRead,
} from '../../library/index.ts';
import { readingRow, mangaFavoriteRow } from '../../library/fixtures.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const CHAPTER = 'kota-awan-chapter-39';
/** The engine parses real fixture pages here, which takes a while on a busy machine. */
const SLOW = { timeout: 15000 };
vi.setConfig({ testTimeout: 60000 });

/** A chapter page of the manga site; `toolbar` names the title it belongs to. */
function chapterPage(title: string, toolbar: string) {
  return `<!DOCTYPE html><html><body>${toolbar}<header id="Judul"><h1>${title}</h1></header>
    <section id="Baca_Komik"><img src="/uploads/halaman/x/01.jpg"><img src="/uploads/halaman/x/02.jpg"></section></body></html>`;
}
const TOOLBAR = '<div class="toolbar"><a href="/manga/kota-awan/">Kota Awan</a></div>';

let http: FixtureHttp;

beforeEach(() => {
  stubFrameEnvironment({ narrow: false });
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
  commitLibrary(DEFAULT_LIBRARY);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const reading = () => currentLibrary().reading;
const navBar = () => screen.getAllByRole('navigation', { name: 'Navigasi chapter' })[0];

describe('recording', () => {
  test('a chapter of a known manga is recorded under its list title and clears the badge', async () => {
    commitLibrary({
      ...DEFAULT_LIBRARY,
      mangaFavorites: [mangaFavoriteRow('kota-awan', 1, { seenChapterCount: 1 })],
    });
    renderApp([`/read/${CHAPTER}`]);
    expect(await screen.findByRole('heading', { level: 1, name: 'Chapter 39' }, SLOW)).toBeTruthy();
    expect(reading()).toMatchObject([
      { mangaId: 'kota-awan', title: 'Kota Awan', chapterId: CHAPTER, chapterTitle: 'Chapter 39' },
    ]);
    expect(currentLibrary().readChapterIds).toEqual([CHAPTER]);
    expect(currentLibrary().mangaFavorites[0].seenChapterCount).toBe(2);
    expect(screen.getByRole('link', { name: 'Kota Awan' }).getAttribute('href')).toBe(
      '/manga/kota-awan',
    );
    expect(
      within(navBar())
        .getByRole('link', { name: /Berikutnya/ })
        .getAttribute('href'),
    ).toBe('/read/kota-awan-chapter-40');
    expect(within(navBar()).queryByRole('link', { name: /Sebelumnya/ })).toBeNull();
  });

  test('a chapter missing from its manga list is recorded under the page title, without neighbours', async () => {
    http.override('komiku', '/kota-awan-chapter-41/', {
      contentType: 'text/html',
      body: chapterPage('Kota Awan Chapter 41', TOOLBAR),
    });
    renderApp(['/read/kota-awan-chapter-41']);
    await screen.findByRole('link', { name: 'Kota Awan' }, SLOW);
    expect(reading()).toMatchObject([{ chapterTitle: 'Kota Awan Chapter 41' }]);
    const links = within(navBar()).getAllByRole('link');
    expect(links.map((link) => link.getAttribute('aria-label'))).toEqual(['Daftar chapter']);
    expect(screen.queryByText('Ini chapter terbaru.')).toBeNull();
  });

  test.each([
    ['names no manga', chapterPage('Bab Lepas', ''), null],
    ['belongs to a manga whose page fails', chapterPage('Bab Lepas', TOOLBAR), '500'],
  ] as const)('a chapter that %s is shown but not recorded', async (_, page, fault) => {
    http.override('komiku', '/bab-lepas/', { contentType: 'text/html', body: page });
    if (fault) http.override('komiku', '/manga/kota-awan/', { fault });
    renderApp(['/read/bab-lepas']);
    expect(await screen.findByRole('heading', { level: 1, name: 'Bab Lepas' }, SLOW)).toBeTruthy();
    expect(screen.getAllByRole('img', { name: /^Halaman/ })).toHaveLength(2);
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(reading()).toEqual([]);
    expect(within(navBar()).queryAllByRole('link')).toEqual([]);
  });
});

describe('a refresh while the chapter is open', () => {
  const strip = () => document.querySelectorAll('.reader-strip img');

  test('that fails keeps the strip and its heading, with a notice', async () => {
    const { queryClient } = renderApp([`/read/${CHAPTER}`]);
    await screen.findByRole('heading', { level: 1, name: 'Chapter 39' }, SLOW);
    const shownStrip = document.querySelector('.reader-strip');
    const pages = strip().length;
    http.override('komiku', `/${CHAPTER}/`, { fault: '500' });
    http.override('komiku', '/manga/kota-awan/', { fault: '500' });
    await act(() => queryClient.refetchQueries());

    expect(await screen.findByText('Gagal memuat ulang.', undefined, SLOW)).toBeTruthy();
    expect(document.querySelector('.reader-strip')).toBe(shownStrip);
    expect(strip()).toHaveLength(pages);
    expect(screen.getByRole('heading', { level: 1, name: 'Chapter 39' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('that reads the same values records nothing again', async () => {
    const { queryClient } = renderApp([`/read/${CHAPTER}`]);
    await screen.findByRole('link', { name: 'Kota Awan' }, SLOW);
    const [{ readAt }] = reading();
    act(() => markChaptersRead([CHAPTER], false));
    const requests = http.requests.length;
    await act(() => queryClient.refetchQueries());
    await vi.waitFor(() => expect(http.requests.length).toBeGreaterThanOrEqual(requests + 2));

    expect(reading()[0].readAt).toBe(readAt);
    expect(currentLibrary().readChapterIds).not.toContain(CHAPTER);
  });
});

describe('page tracking', () => {
  /** Four pages of 1,000 px under a scroll area whose top is at 56 px in the window. */
  const AREA_TOP = 56;
  const PAGE_HEIGHT = 1000;
  let offset = 0;

  function stubBoxes() {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (
      this: HTMLElement,
    ) {
      const index = this.dataset.pageIndex;
      const top =
        index === undefined ? AREA_TOP : AREA_TOP + 100 + Number(index) * PAGE_HEIGHT - offset;
      const height = index === undefined ? 600 : PAGE_HEIGHT;
      return DOMRect.fromRect({ x: 0, y: top, width: 768, height });
    });
  }

  async function openAtPage(page: number) {
    commitLibrary({
      ...DEFAULT_LIBRARY,
      reading: [readingRow('kota-awan', 1, { chapterId: CHAPTER, page })],
    });
    http.override('komiku', `/${CHAPTER}/`, {
      contentType: 'text/html',
      body: chapterPage('Kota Awan Chapter 39', TOOLBAR).replace(
        '</section>',
        '<img src="/uploads/halaman/x/03.jpg"><img src="/uploads/halaman/x/04.jpg"></section>',
      ),
    });
    stubBoxes();
    const app = renderApp([`/read/${CHAPTER}`]);
    await screen.findByRole('heading', { level: 1, name: 'Chapter 39' }, SLOW);
    await screen.findByRole('link', { name: 'Kota Awan' }, SLOW);
    vi.useFakeTimers();
    const scrollTo = (to: number) => {
      offset = to;
      act(() => {
        app.main.dispatchEvent(new Event('scroll'));
      });
    };
    return { app, scrollTo };
  }

  const savedPage = () => reading()[0].page;

  test.each([
    ['above the first page', 0, 0],
    ['page 2 crossing the line', 1500, 1],
    ['page 2 whose bottom is just below the line', 100 + 2000 - 80 - 1, 1],
    ['page 2 whose bottom sits on the line', 100 + 2000 - 80, 2],
    ['the last page', 3400, 0],
  ])('the page is taken 800 ms after the scroll: %s', async (_, to, page) => {
    const { scrollTo } = await openAtPage(3);
    expect(savedPage()).toBe(3);
    scrollTo(to);
    act(() => vi.advanceTimersByTime(799));
    expect(savedPage()).toBe(3);
    act(() => vi.advanceTimersByTime(1));
    expect(savedPage()).toBe(page);
  });

  test('every scroll restarts the wait, so only the resting place is saved', async () => {
    const { scrollTo } = await openAtPage(0);
    scrollTo(1500);
    act(() => vi.advanceTimersByTime(600));
    scrollTo(2500);
    act(() => vi.advanceTimersByTime(600));
    expect(savedPage()).toBe(0);
    act(() => vi.advanceTimersByTime(200));
    expect(savedPage()).toBe(2);
  });

  test('leaving the reader within 800 ms of a scroll saves nothing', async () => {
    const { app, scrollTo } = await openAtPage(0);
    scrollTo(1500);
    act(() => vi.advanceTimersByTime(400));
    await app.navigate('/manga');
    act(() => vi.advanceTimersByTime(1000));
    expect(savedPage()).toBe(0);
  });
});

describe('the paged layouts', () => {
  const counter = () => document.querySelector('.reader-counter')?.textContent;
  const press = (key: string) =>
    act(() => {
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    });
  async function choose(name: string) {
    const button = screen.getByRole('button', { name: 'Tampilan baca' });
    if (button.getAttribute('aria-expanded') !== 'true') act(() => button.click());
    act(() => screen.getByRole('button', { name }).click());
  }

  test('one page at a time turns by the reading direction and keeps its page across modes', async () => {
    commitLibrary({
      ...DEFAULT_LIBRARY,
      reading: [readingRow('kota-awan', 1, { chapterId: CHAPTER, page: 1 })],
    });
    renderApp([`/read/${CHAPTER}`]);
    await screen.findByRole('link', { name: 'Kota Awan' }, SLOW);
    await choose('Per halaman');
    const count = counter()!.split(' / ')[1];
    expect(counter()).toBe(`2 / ${count}`);
    expect(
      screen.getAllByRole('img', { name: /^Halaman/ }).map((img) => img.getAttribute('alt')),
    ).toEqual(['Halaman 2']);
    expect(currentLibrary().readerLayouts['kota-awan']).toMatchObject({
      mode: 'paged',
      direction: 'rtl',
    });
    press('ArrowLeft');
    expect(counter()).toBe(`3 / ${count}`);
    press('ArrowRight');
    expect(counter()).toBe(`2 / ${count}`);
    await choose('Kiri ke kanan');
    press('ArrowRight');
    expect(counter()).toBe(`3 / ${count}`);
    await choose('Dua halaman');
    expect(counter()).toBe(`3 / ${count}`);
    await choose('Per halaman');
    expect(counter()).toBe(`3 / ${count}`);
    await vi.waitFor(() => expect(reading()[0].page).toBe(2));
  });

  test('past the last page the end panel shows, and turning again opens the next chapter', async () => {
    commitLibrary({
      ...DEFAULT_LIBRARY,
      readerLayouts: {
        'other-manga': {
          mode: 'paged',
          direction: 'ltr',
          shift: false,
          fit: 'height',
          updatedAt: 5,
        },
      },
    });
    const app = renderApp([`/read/${CHAPTER}`]);
    await screen.findByRole('link', { name: 'Kota Awan' }, SLOW);
    // Not set for this manga: the last choice made holds.
    const count = counter()!.split(' / ')[1];
    press('End');
    expect(counter()).toBe(`${count} / ${count}`);
    // The next chapter's page list is asked for ahead of opening it.
    await vi.waitFor(() =>
      expect(http.requests.map((request) => request.url)).toContainEqual(
        expect.stringContaining('/kota-awan-chapter-40/'),
      ),
    );
    press('ArrowRight');
    const panel = screen.getByRole('status');
    expect(within(panel).getByRole('heading', { name: 'Chapter selesai' })).toBeTruthy();
    expect(within(panel).getByRole('link', { name: /Lanjut ke Chapter 40/ })).toBeTruthy();
    press('ArrowRight');
    expect(app.router.state.location.pathname).toBe('/read/kota-awan-chapter-40');
  });
});
