import { fetchDocument } from '../fetch.ts';
import type { Pagination } from '../shared/records.ts';
import { documentOf, serveFixtureSites } from '../testing/support.ts';
import { pageNumberOf, readPagination } from './pagination.ts';
import { SITE } from './testSupport.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

serveFixtureSites();

const first = (markup: string) => documentOf(markup).body.firstElementChild;

const pages = (
  currentPage: number,
  nextPage: number | null,
  totalPages: number | null,
): Pagination => ({
  currentPage,
  prevPage: currentPage > 1 ? currentPage - 1 : null,
  hasPrevPage: currentPage > 1,
  nextPage,
  hasNextPage: nextPage !== null,
  totalPages,
});

const bar = (inner: string) =>
  documentOf(
    `<div class="venz"></div><div class="pagination"><div class="pagenavix">${inner}</div></div>`,
  );
const link = (n: number, cls = 'page-numbers', text: string = String(n)) =>
  `<a class="${cls}" href="https://s.example/list/page/${n}/">${text}</a>`;
const current = (text: string) =>
  `<span aria-current="page" class="page-numbers current">${text}</span>`;
const dots = '<span class="page-numbers dots">…</span>';

describe('readPagination on list pages of the site', () => {
  it.each([
    ['the first page of 15', '/complete-anime/', 1, pages(1, 2, 15)],
    [
      'page 2 of 15, with an ellipsis before the last page',
      '/complete-anime/page/2/',
      2,
      pages(2, 3, 15),
    ],
    ['the last page, ending with its marker', '/complete-anime/page/15/', 15, pages(15, null, 15)],
    ['a genre page', '/genres/action/', 1, pages(1, 2, 9)],
  ])('reads %s', async (_case, path, requested, expected) => {
    expect(readPagination(await fetchDocument(`${SITE}${path}`), requested)).toEqual(expected);
  });

  it.each(['/ongoing-anime/', '/genres/isekai/'])(
    'gives null for %s without a page bar',
    async (path) => {
      expect(readPagination(await fetchDocument(`${SITE}${path}`), 1)).toBeNull();
    },
  );
});

describe('readPagination edge cases', () => {
  it.each([
    [
      'an ellipsis last: the current page',
      [link(1), current('2'), link(3), dots].join(''),
      5,
      pages(2, null, 2),
    ],
    [
      'an ellipsis before the next link',
      [current('1'), link(2), dots, link(2, 'next page-numbers', 'Berikutnya »')].join(''),
      1,
      pages(1, 2, 1),
    ],
    [
      'no current marker: the requested page',
      [link(1), link(2), link(4, 'next page-numbers', '»')].join(''),
      3,
      pages(3, 4, 2),
    ],
    ['a current marker that reads 0', [link(1), current('0')].join(''), 4, pages(4, null, 4)],
    ['a current marker that is no number', current(' halaman ') + link(9), 2, pages(2, null, 9)],
    [
      'a next link that names no page',
      [current('1'), '<a class="next page-numbers" href="#">»</a>'].join(''),
      1,
      pages(1, null, 1),
    ],
    ['a next link alone', link(2, 'next page-numbers', 'Berikutnya'), 1, pages(1, 2, 1)],
    ['an empty bar', '', 6, pages(6, null, 6)],
    [
      'odd white space between the elements',
      `\n  ${current('\n 3 \n')}\n\t${link(4)}\n ${link(4, 'next page-numbers', '»')}\n`,
      1,
      pages(3, 4, 4),
    ],
  ])('%s', (_case, inner, requested, expected) => {
    expect(readPagination(bar(inner), requested)).toEqual(expected);
  });

  it('takes only the first bar of the page', () => {
    const document = documentOf(
      `<div class="pagination"><div class="pagenavix">${current('2')}${link(3)}</div></div>` +
        `<div class="pagination"><div class="pagenavix">${current('7')}</div></div>`,
    );
    expect(readPagination(document, 1)).toEqual(pages(2, null, 3));
  });

  it('gives null for a page bar outside its wrapper', () => {
    expect(
      readPagination(documentOf(`<div class="pagenavix">${current('2')}</div>`), 2),
    ).toBeNull();
  });
});

describe('pageNumberOf', () => {
  it.each([
    ['the number in the href', '<a href="https://s.example/x/page/15/">Terakhir</a>', 15],
    ['the href before the text', '<a href="/x/page/3/">9</a>', 3],
    ['the text of a link without a page in its href', '<a href="/x/"> 1 </a>', 1],
    ['the text of a marker', '<span class="current">\n2\n</span>', 2],
    ['an ellipsis', '<span class="dots">&hellip;</span>', null],
    ['a page 0 in the href', '<a href="/x/page/0/">4</a>', null],
    ['a text reading 0', '<span>0</span>', null],
    ['a text with more than a number', '<a href="?paged=4">4 &raquo;</a>', null],
    ['a page in the href without its closing slash', '<a href="/x/page/7">Berikutnya</a>', null],
    ['an empty text', '<span></span>', null],
  ])('reads %s', (_case, markup, expected) => {
    expect(pageNumberOf(first(markup))).toBe(expected);
  });

  it('gives null for a missing element', () => {
    expect(pageNumberOf(null)).toBeNull();
  });
});
