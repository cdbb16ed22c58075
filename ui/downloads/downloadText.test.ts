import { describe, expect, it } from 'vitest';
import type { Download } from '../../bridge/index.ts';
import { amountText, percentDone, sizeText, stateText } from './downloadText.ts';

const episode: Download = {
  id: 1,
  kind: 'episode',
  itemId: 'ep-12',
  seriesId: 's',
  title: 'Judul',
  number: '12',
  poster: '',
  state: 'running',
  error: '',
  doneBytes: 50 * 1024 * 1024,
  totalBytes: 200 * 1024 * 1024,
  pages: 0,
  speed: 5 * 1024 * 1024,
};

describe('download texts', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1,5 KB'],
    [12.34 * 1024 * 1024, '12,3 MB'],
    [150 * 1024 * 1024, '150 MB'],
    [1.25 * 1024 ** 3, '1,25 GB'],
  ])('names %d bytes as %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it('shows the size, speed and time left of a running episode, and only sizes otherwise', () => {
    expect(amountText(episode)).toBe('50 MB / 200 MB · 5 MB/dtk · 0:30 lagi');
    expect(amountText({ ...episode, state: 'paused' })).toBe('50 MB / 200 MB');
    expect(amountText({ ...episode, totalBytes: 0 })).toBe('50 MB · 5 MB/dtk');
  });

  it('counts a chapter in pages until it is done', () => {
    const chapter = {
      ...episode,
      kind: 'chapter' as const,
      doneBytes: 3,
      totalBytes: 12,
      pages: 12,
    };
    expect(amountText(chapter)).toBe('3 / 12 halaman');
    expect(amountText({ ...chapter, state: 'done', totalBytes: 2 * 1024 * 1024 })).toBe(
      '12 halaman · 2 MB',
    );
  });

  it('gives each state its words and a failure its reason', () => {
    expect(stateText({ state: 'failed', error: 'Ruang penyimpanan tidak cukup.' })).toBe(
      'Gagal: Ruang penyimpanan tidak cukup.',
    );
    expect(stateText({ state: 'missing', error: '' })).toBe('File tidak ditemukan');
    expect(percentDone(episode)).toBe(25);
    expect(percentDone({ ...episode, totalBytes: 0 })).toBeNull();
  });
});
