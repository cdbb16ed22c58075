import { documentOf } from '../testing/support.ts';
import { cleanText, elementText, imageAddress, slugOf, visibleText } from './parse.ts';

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

describe('cleanText', () => {
  it.each([
    ['<p>  Pedang \n\t  Senja  </p>', 'Pedang Senja'],
    ['<p><b>Chapter</b>\n<i>03</i></p>', 'Chapter 03'],
    ['<p> \n </p>', null],
  ])('%j gives %j', (markup, text) => {
    expect(cleanText(first(markup))).toBe(text);
  });

  it('gives null for a missing element', () => {
    expect(cleanText(null)).toBeNull();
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
    ['abc', 'abc'],
    ['/abc', 'abc'],
    ['///', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('%j gives %j', (link, slug) => {
    expect(slugOf(link)).toBe(slug);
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

describe('visibleText', () => {
  it.each([
    ['a script', '<p>Kisah<script>var t = "Palsu";</script> Awal</p>', 'Kisah Awal'],
    ['a style', '<p><style>p { color: red }</style>Kisah</p>', 'Kisah'],
    ['fallback markup', '<p>Kisah<noscript><b>Aktifkan skrip</b></noscript></p>', 'Kisah'],
    ['nested hidden content', '<p><span>Ki<script>x()</script>sah</span></p>', 'Kisah'],
    ['an element that is itself a script', '<script>var t = 1;</script>', ''],
  ])('leaves out %s', (_case, markup, expected) => {
    const element = documentOf(`<body>${markup}</body>`).body.firstElementChild;
    expect(visibleText(element)).toBe(expected);
    expect(elementText(element)).toBe(expected.trim());
  });

  it('leaves out elements placed inside a template', () => {
    const element = documentOf('<p>Kisah</p>').body.firstElementChild as Element;
    const template = element.ownerDocument.createElement('template');
    template.append('Palsu');
    element.append(template);
    expect(cleanText(element)).toBe('Kisah');
  });
});
