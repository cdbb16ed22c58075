import { movieId, movieSiteLink, movieSlugOf } from './site.ts';

const SITE = 'https://vip.oploverz.ltd';

describe('movie ids', () => {
  it('wrap a slug and give it back', () => {
    expect(movieId('gerhana-movie')).toBe('oploverz:gerhana-movie');
    expect(movieSlugOf(movieId('gerhana-movie'))).toBe('gerhana-movie');
  });

  it.each(['gerhana-movie', 'Oploverz:gerhana', 'xoploverz:gerhana', ''])('are not %j', (id) => {
    expect(movieSlugOf(id)).toBeNull();
  });
});

describe('movieSiteLink', () => {
  it.each([
    ['/anime/gerhana/', `${SITE}/anime/gerhana/`],
    ['anime/gerhana', `${SITE}/anime/gerhana`],
    [`${SITE}/anime/gerhana/?x=1`, `${SITE}/anime/gerhana/?x=1`],
    ['//vip.oploverz.ltd/anime/gerhana/', `${SITE}/anime/gerhana/`],
    ['http://vip.oploverz.ltd/anime/gerhana/', null],
    ['https://vip.oploverz.ltd:8443/anime/gerhana/', null],
    ['https://oploverz.ltd/anime/gerhana/', null],
    ['//mirror.oploverz.example/anime/gerhana/', null],
    ['javascript:alert(1)', null],
    ['', null],
    [null, null],
  ])('%j gives %j', (link, address) => {
    expect(movieSiteLink(link)).toBe(address);
  });
});
