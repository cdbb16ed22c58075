import { mirrorLabels } from './MirrorChips.tsx';

test.each([
  [
    'hosts that recur are numbered from their second address, "www" or not',
    [
      'https://filedon.co/embed/a',
      'https://mega.nz/embed/x',
      'https://www.filedon.co/embed/b',
      'https://filedon.co/embed/c',
      'https://mega.nz/embed/y',
    ],
    ['filedon.co', 'mega.nz', 'filedon.co 2', 'filedon.co 3', 'mega.nz 2'],
  ],
  [
    'distinct hosts keep their names',
    ['https://a.test/1', 'https://b.test/2'],
    ['a.test', 'b.test'],
  ],
  [
    'an address that is no URL stands as written',
    ['bukan alamat', 'bukan alamat'],
    ['bukan alamat', 'bukan alamat 2'],
  ],
])('%s', (_, addresses, labels) => {
  expect(mirrorLabels(addresses)).toEqual(labels);
});
