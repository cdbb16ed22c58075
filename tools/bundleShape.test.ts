import { assetFileName, bundleShapeProblems } from './bundleShape.ts';

const GOOD = [
  'index.html',
  'assets/index-BgcC_gzu.js',
  'assets/index-CFs3X5Zv.css',
  'assets/barlow-400-latin-DygnOwyn.woff2',
  'assets/barlow-500-latin-D6sGsXIV.woff2',
  'assets/barlow-600-latin-DO9c7XN2.woff2',
  'assets/barlow-700-latin-B_0g9oET.woff2',
  'assets/barlow-800-latin-BULdrqWC.woff2',
];

describe('bundle shape', () => {
  it('accepts exactly the eight expected files', () => {
    expect(bundleShapeProblems(GOOD)).toEqual([]);
  });

  it.each([
    ['an extra chunk', [...GOOD, 'assets/vendor-abc123.js'], /unexpected file assets\/vendor/],
    ['a missing weight', GOOD.filter((f) => !f.includes('600')), /barlow-600.*found 0/],
    ['a second stylesheet', [...GOOD, 'assets/index-zzz.css'], /index-.*css.*found 2/],
    ['a public file', [...GOOD, 'favicon.ico'], /unexpected file favicon\.ico/],
  ])('rejects %s', (_name, files, problem) => {
    expect(bundleShapeProblems(files).join('\n')).toMatch(problem);
  });

  it.each([
    ['barlow-latin-700-normal.woff2', 'assets/barlow-700-latin-[hash][extname]'],
    ['index.css', 'assets/[name]-[hash][extname]'],
    [undefined, 'assets/[name]-[hash][extname]'],
  ])('names %s as %s', (name, pattern) => {
    expect(assetFileName(name)).toBe(pattern);
  });
});
