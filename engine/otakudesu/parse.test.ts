import { elementText, imageAddress, pageNumberOf, slugOf } from './parse.ts';
import { documentOf } from './testSupport.ts';

const first = (markup: string) => documentOf(markup).body.firstElementChild;

describe('elementText', () => {
  it.each([
    ['a missing element', null, undefined, ''],
    ['odd white space at both ends', '<p>\n\t  Sabtu \u00a0\n</p>', undefined, 'Sabtu'],
    [
      'text spread over child elements',
      '<p><i></i> Episode <b>12</b> </p>',
      undefined,
      'Episode 12',
    ],
    ['an empty element', '<p>   </p>', /Episode (\S+)/, ''],
    ['a match: the capture, trimmed', '<p>  Episode 12 </p>', /Episode (\S+)/, '12'],
    ['no match: the whole text', '<p> 24 Episode </p>', /Episode (\S+)/, '24 Episode'],
    ['a capture that matched nothing', '<p>Eps</p>', /Eps(\d*)/, ''],
  ])('reads %s', (_case, markup, pattern, expected) => {
    expect(elementText(markup === null ? null : first(markup), pattern)).toBe(expected);
  });
});

describe('slugOf', () => {
  it.each([
    ['https://otakudesu.blog/anime/abc-sub-indo/', 'abc-sub-indo'],
    ['/genres/slice-of-life', 'slice-of-life'],
    ['anime//abc///', 'abc'],
    ['https://x.example/anime/abc/?ref=home', '?ref=home'],
    ['https://x.example/anime/abc#top', 'abc#top'],
    ['#', '#'],
    ['///', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('%j gives %j', (link, slug) => {
    expect(slugOf(link)).toBe(slug);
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

describe('imageAddress', () => {
  it.each([
    ['a lazy image', '<img src="data:image/gif;base64,R0l" data-src="/p.png">', '/p.png'],
    [
      'an empty data-src',
      '<img src="https://x.example/p.png" data-src="">',
      'https://x.example/p.png',
    ],
    ['an image without either', '<img alt="">', ''],
  ])('takes the address of %s as written', (_case, markup, expected) => {
    expect(imageAddress(first(markup))).toBe(expected);
  });
});
