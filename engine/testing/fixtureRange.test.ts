// @vitest-environment node
import { rangeReply, type FixtureReply } from '../../e2e/fixtures/server.mjs';

const BODY = Uint8Array.from({ length: 10 }, (_, i) => i);

function whole(status = 200): FixtureReply {
  return { status, headers: { 'content-type': 'video/mp4' }, body: BODY, stall: false };
}

describe('a Range header on a fixture answer', () => {
  test.each([
    ['bytes=0-3', 206, 'bytes 0-3/10', [0, 1, 2, 3]],
    ['bytes=7-', 206, 'bytes 7-9/10', [7, 8, 9]],
    ['bytes=8-99', 206, 'bytes 8-9/10', [8, 9]],
    ['bytes=-2', 206, 'bytes 8-9/10', [8, 9]],
    ['bytes=-20', 206, 'bytes 0-9/10', [...BODY]],
    ['bytes=10-', 416, 'bytes */10', []],
    ['bytes=5-2', 416, 'bytes */10', []],
  ])('%s answers %i with %s', (range, status, contentRange, bytes) => {
    const reply = rangeReply(whole(), range);
    expect(reply.status).toBe(status);
    expect(reply.headers['content-range']).toBe(contentRange);
    expect(reply.headers['content-type']).toBe('video/mp4');
    expect([...reply.body]).toEqual(bytes);
  });

  test.each([undefined, '', 'bytes=-', 'bytes=0-1,4-5', 'items=0-1'])(
    '%j gets the whole body',
    (range) => {
      expect(rangeReply(whole(), range)).toEqual(whole());
    },
  );

  test('an answer other than 200 is left whole', () => {
    expect(rangeReply(whole(404), 'bytes=0-1')).toEqual(whole(404));
  });
});
