import { animePath, watchPath } from './paths.ts';

test.each([
  [animePath, 'ksatria-bulan-perak-sub-indo', '/anime/ksatria-bulan-perak-sub-indo'],
  [animePath, 'oploverz:pedang-senja-the-movie', '/movie/pedang-senja-the-movie'],
  [
    watchPath,
    'ksatria-bulan-perak-episode-12-sub-indo',
    '/watch/ksatria-bulan-perak-episode-12-sub-indo',
  ],
  [watchPath, 'oploverz:pedang-senja-the-movie', '/movie/pedang-senja-the-movie'],
  [animePath, 'judul-oploverz:x', '/anime/judul-oploverz:x'],
])('%o of %j is %j', (path, id, expected) => {
  expect(path(id)).toBe(expected);
});
