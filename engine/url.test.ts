import { resolveUrl } from './url.ts';

describe('resolveUrl', () => {
  const base = 'https://otakudesu.blog/anime/abc-sub-indo/';

  it.each([
    ['a protocol-relative link', '//cdn.example.com/i/1.jpg', 'https://cdn.example.com/i/1.jpg'],
    [
      'a root-relative link',
      '/episode/x-episode-1/',
      'https://otakudesu.blog/episode/x-episode-1/',
    ],
    ['a path-relative link', 'episode-2/', 'https://otakudesu.blog/anime/abc-sub-indo/episode-2/'],
    ['a parent link', '../../genres/aksi/', 'https://otakudesu.blog/genres/aksi/'],
    ['a query-only link', '?page=2', 'https://otakudesu.blog/anime/abc-sub-indo/?page=2'],
    ['an http link', 'http://other.example/a', 'http://other.example/a'],
    ['a link needing normalising', 'HTTPS://Other.Example:443/a b', 'https://other.example/a%20b'],
    ['a link in white space', '  /padded/\n', 'https://otakudesu.blog/padded/'],
  ])('resolves %s', (_name, link, expected) => {
    expect(resolveUrl(link, base)).toBe(expected);
  });

  it.each([
    ['a script link', 'javascript:void(0)'],
    ['a mail link', 'mailto:admin@example.com'],
    ['a data address', 'data:image/gif;base64,R0lGODlhAQABAAAAACw='],
    ['a file address', 'file:///etc/passwd'],
    ['an empty link', ''],
    ['no link', null],
    ['an absent link', undefined],
    ['a host with a space', 'https://exa mple.com/'],
    ['an unclosed address literal', 'http://[::1'],
  ])('gives none for %s', (_name, link) => {
    expect(resolveUrl(link, base)).toBeNull();
  });

  it('gives none when a relative link has no usable base', () => {
    expect(resolveUrl('/a/', 'bukan alamat')).toBeNull();
    expect(resolveUrl('https://b.example/x', 'bukan alamat')).toBeNull();
  });
});
