import { infoTableValue, mangaSlugOf, posterThumbnail } from './parse.ts';

const html = (markup: string) => new DOMParser().parseFromString(markup, 'text/html');
const element = (markup: string) => html(markup).body.firstElementChild;

describe('mangaSlugOf', () => {
  it.each([
    ['https://komiku.org/manga/pedang-senja/', 'pedang-senja'],
    ['/manga/pedang-senja/', 'pedang-senja'],
    ['manga/pedang-senja', 'pedang-senja'],
    ['//cdn.lain.example/manga/Pedang-Senja-2/', 'Pedang-Senja-2'],
    ['/pedang-senja-chapter-03/?utm=x#atas', 'pedang-senja-chapter-03'],
    ['/manga/pedang_senja/', null],
    ['/pedang-senja-chapter-2.5/', null],
    ['/manga/-pedang/', null],
    ['/manga/pedang%20senja/', null],
    ['/manga/pedang senja/', null],
    ['/manga/pedang%2Fsenja/', null],
    ['/', null],
    ['', null],
    [null, null],
    ['https://[bukan-alamat/manga/x/', null],
    // Links whose path is read without parsing each must read as URL parsing reads them.
    ['https://1.2.3.999/manga/x/', null],
    ['https://komiku.org:99999/manga/x/', null],
    ['HTTPS://KOMIKU.ORG/manga/pedang-senja/', 'pedang-senja'],
    ['https://komiku.org:443/manga/pedang-senja/', 'pedang-senja'],
    ['https://ko\tmiku.org/manga/pedang-senja/', 'pedang-senja'],
    ['https://komiku.org/manga/pedang-senja/..', 'manga'],
    ['/manga/pedang-senja/./', 'pedang-senja'],
    ['https://komiku.org', null],
  ])('%j gives %j', (link, slug) => {
    expect(mangaSlugOf(link)).toBe(slug);
  });
});

describe('posterThumbnail', () => {
  it.each([
    [
      'a lazy image with a query',
      '<img src="data:," data-src="/up/a.png?resize=240,320&q=60">',
      'https://komiku.org/up/a.png?w=300',
    ],
    [
      'a plain image',
      '<img src="https://cdn.lain.example/a.jpg">',
      'https://cdn.lain.example/a.jpg?w=300',
    ],
    ['an empty data-src', '<img data-src="" src="/a.jpg?">', 'https://komiku.org/a.jpg?w=300'],
    ['an image without an address', '<img alt="">', null],
    ['a script link', '<img src="javascript:alert(1)">', null],
  ])('%s', (_name, markup, address) => {
    expect(posterThumbnail(element(markup))).toBe(address);
  });

  it('gives null for a missing image', () => {
    expect(posterThumbnail(null)).toBeNull();
  });
});

describe('infoTableValue', () => {
  const table = html(`<table class="inftable">
    <tr><th>Info</th><th>Isi</th></tr>
    <tr><td>Judul Komik</td><td>Pedang Senja</td></tr>
    <tr><td>  judul   ALTERNATIF </td><td> Twilight  Sword </td></tr>
    <tr><td>Author</td><td> - </td></tr>
    <tr><td>Author kedua</td><td>Raka</td></tr>
    <tr><td>Status</td><td>?!…</td></tr>
    <tr><td>Tipe</td><td>漫画</td></tr>
    <tr><td>Cara Baca</td></tr>
  </table>`);

  it.each([
    ['a label the row begins with, any case', 'Judul Alternatif', 'Twilight Sword'],
    ['a shorter label: the first row that begins with it', 'Judul', 'Pedang Senja'],
    ['a lone dash, without trying later rows', 'Author', null],
    ['only punctuation', 'Status', null],
    ['letters of another script', 'Tipe', '漫画'],
    ['a row without a value cell', 'Cara Baca', null],
    ['no such row', 'Pengarang', null],
    ['a label the row does not begin with', 'Komik', null],
  ])('%s', (_name, label, value) => {
    expect(infoTableValue(table, label)).toBe(value);
  });
});
