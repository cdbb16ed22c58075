import { useEffect, useRef } from 'react';

export interface PreloadedPage {
  src: string;
  index: number;
}

/**
 * Requests the pictures of `pages` ahead of showing them, without decoding them, and tells
 * `onShape` for each that arrives whether it is wider than tall. A picture no longer asked for is
 * let go at once (its address taken away), so only the pages around the reader's place stay held.
 */
export function usePreload(
  pages: readonly PreloadedPage[],
  onShape?: (index: number, wide: boolean) => void,
): void {
  const held = useRef(new Map<string, HTMLImageElement>());
  const shape = useRef(onShape);
  useEffect(() => {
    shape.current = onShape;
  }, [onShape]);
  const key = pages.map((page) => `${page.index}\n${page.src}`).join('\n');
  useEffect(() => {
    const images = held.current;
    const wanted = new Set(pages.map((page) => page.src));
    for (const [src, image] of images) {
      if (wanted.has(src)) continue;
      image.onload = null;
      image.removeAttribute('src');
      images.delete(src);
    }
    for (const { src, index } of pages) {
      if (images.has(src)) continue;
      const image = new Image();
      image.referrerPolicy = 'no-referrer';
      image.onload = () => shape.current?.(index, image.naturalWidth > image.naturalHeight);
      image.src = src;
      images.set(src, image);
    }
    // `key` stands for `pages` by content, so a new list with the same pages does nothing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  useEffect(() => {
    const images = held.current;
    return () => {
      for (const image of images.values()) {
        image.onload = null;
        image.removeAttribute('src');
      }
      images.clear();
    };
  }, []);
}
