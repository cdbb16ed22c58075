import { fetchDocument } from '../fetch.ts';
import { FIXTURE_ORIGINS } from '../testing/fixtureHttp.ts';
import { documentOf, serveFixtureSites } from '../testing/support.ts';
import { directVideoUrl, isFiledonUrl } from './players.ts';

const FILEDON = FIXTURE_ORIGINS.filedon;

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

serveFixtureSites();

describe('isFiledonUrl', () => {
  it.each([
    ['https://filedon.co/embed/x', true],
    ['https://www.filedon.co/embed/x', true],
    ['http://FILEDON.CO/embed/x', true],
    ['https://filedon.co:8443/embed/x', true],
    ['https://notfiledon.co/embed/x', false],
    ['https://filedon.co.example/embed/x', false],
    ['https://mega.nz/embed/filedon.co', false],
    ['/embed/x', false],
    ['bukan alamat', false],
    ['', false],
  ])('%j: %s', (address, expected) => {
    expect(isFiledonUrl(address)).toBe(expected);
  });
});

describe('directVideoUrl', () => {
  it.each([
    ['an mp4 file', 'kbp12-720', `${FILEDON}/storage/videos/kbp12-720.mp4`],
    ['a file without mime type', 'kbp12-480', `${FILEDON}/storage/videos/kbp12-480.mp4`],
    ['a webm file', 'kbp12-360', null],
    ['a page without a record', 'kbp12-hapus', null],
  ])('reads the player page of %s', async (_case, name, expected) => {
    expect(directVideoUrl(await fetchDocument(`${FILEDON}/embed/${name}`))).toBe(expected);
  });

  const page = (record: unknown) =>
    documentOf(
      `<div id="app" data-page='${JSON.stringify(record).replaceAll("'", '&#39;')}'></div>`,
    );
  const props = (fields: Record<string, unknown>) => ({ component: 'Embed/Show', props: fields });

  it.each([
    [
      'a mime type that is no text',
      props({ url: 'https://f.example/v', files: { mime_type: 5 } }),
      'https://f.example/v',
    ],
    [
      'files that are no object',
      props({ url: 'https://f.example/v', files: 'v.mp4' }),
      'https://f.example/v',
    ],
    [
      'a mime type in other case',
      props({ url: 'https://f.example/v', files: { mime_type: 'VIDEO/MP4' } }),
      null,
    ],
    ['a plain http address', props({ url: 'http://f.example/v.mp4' }), null],
    ['a relative address', props({ url: '/storage/v.mp4' }), null],
    ['an address that is no text', props({ url: ['https://f.example/v'] }), null],
    ['no props', { component: 'Embed/Show' }, null],
    ['a record that is null', null, null],
  ])('reads a record with %s', (_case, record, expected) => {
    expect(directVideoUrl(page(record))).toBe(expected);
  });

  it.each([
    ['a record that is no JSON', '<div data-page="{props:"></div>'],
    ['an empty record', '<div data-page></div>'],
  ])('gives null for %s', (_case, markup) => {
    expect(directVideoUrl(documentOf(markup))).toBeNull();
  });

  it('reads the first element with a record only', () => {
    const document = documentOf(
      `<div data-page="{}"></div><div data-page='{"props":{"url":"https://f.example/v"}}'></div>`,
    );
    expect(directVideoUrl(document)).toBeNull();
  });
});
