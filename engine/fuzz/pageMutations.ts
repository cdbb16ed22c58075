/**
 * Mutations of fixture pages for property-based tests of the site parsers: elements removed,
 * duplicated, moved and wrapped, attributes changed, and texts replaced by long, empty,
 * non-Latin or control-character strings, in any number and order.
 */
import fc from 'fast-check';

/** Texts that real pages have sent or that break naive parsers. */
const HOSTILE_TEXTS = [
  '',
  ' '.repeat(20_000),
  'a'.repeat(20_000),
  '(Episode '.repeat(2_500),
  '<iframe '.repeat(2_500),
  'Episode 12',
  '12.5',
  '-0',
  'NaN',
  'javascript:alert(1)',
  'data:image/gif;base64,R0l',
  '//cdn.example/p.png',
  '/wp-content/p.png',
  'p.png',
  '..',
  '?a=1#b%',
  'https://filedon.co/embed/x',
  '{"props":{"url":"https://f.example/v.mp4"}}',
  btoa('<iframe src="/p/1"></iframe>'),
];

const controlText = fc.string({
  unit: fc.integer({ min: 0, max: 31 }).map((code) => String.fromCharCode(code)),
});

export const hostileText: fc.Arbitrary<string> = fc.oneof(
  fc.constantFrom(...HOSTILE_TEXTS),
  fc.string({ unit: 'grapheme', maxLength: 40 }),
  fc.string({ unit: 'binary', maxLength: 40 }),
  controlText,
);

const ATTRIBUTES = [
  'href',
  'src',
  'data-src',
  'class',
  'title',
  'value',
  'data-content',
  'data-page',
  'hx-get',
  'id',
  'itemprop',
] as const;

const WRAPPERS = [
  'div',
  'span',
  'p',
  'li',
  'ul',
  'a',
  'b',
  'table',
  'tr',
  'td',
  'script',
  'template',
];

export type Mutation =
  | { kind: 'remove'; target: number }
  | { kind: 'duplicate'; target: number }
  | { kind: 'move'; target: number; to: number }
  | { kind: 'wrap'; target: number; wrapper: string }
  | { kind: 'attribute'; target: number; name: string; value: string }
  | { kind: 'text'; target: number; value: string };

const target = fc.nat();

export const mutation: fc.Arbitrary<Mutation> = fc.oneof(
  fc.record({ kind: fc.constant('remove' as const), target }),
  fc.record({ kind: fc.constant('duplicate' as const), target }),
  fc.record({ kind: fc.constant('move' as const), target, to: fc.nat() }),
  fc.record({ kind: fc.constant('wrap' as const), target, wrapper: fc.constantFrom(...WRAPPERS) }),
  fc.record({
    kind: fc.constant('attribute' as const),
    target,
    name: fc.constantFrom(...ATTRIBUTES),
    value: hostileText,
  }),
  fc.record({ kind: fc.constant('text' as const), target, value: hostileText }),
);

export const mutations = fc.array(mutation, { minLength: 1, maxLength: 8 });

function pick<T>(items: readonly T[], index: number): T | undefined {
  return items.length ? items[index % items.length] : undefined;
}

function apply(document: Document, change: Mutation): void {
  const elements = [...document.body.querySelectorAll('*')];
  const element = pick(elements, change.target);
  switch (change.kind) {
    case 'remove':
      element?.remove();
      return;
    case 'duplicate':
      element?.after(element.cloneNode(true));
      return;
    case 'move': {
      const destination = pick(elements, change.to);
      if (element && destination && !element.contains(destination)) destination.append(element);
      return;
    }
    case 'wrap': {
      if (!element) return;
      const wrapper = document.createElement(change.wrapper);
      element.before(wrapper);
      wrapper.append(element);
      return;
    }
    case 'attribute':
      element?.setAttribute(change.name, change.value);
      return;
    case 'text': {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      const texts: Node[] = [];
      while (walker.nextNode()) texts.push(walker.currentNode);
      const text = pick(texts, change.target);
      if (text) text.nodeValue = change.value;
      else element?.append(change.value);
    }
  }
}

/** The page's markup after the mutations, as a server would send it. */
export function mutatePage(markup: string, changes: readonly Mutation[]): string {
  const document = new DOMParser().parseFromString(markup, 'text/html');
  for (const change of changes) apply(document, change);
  return `<!DOCTYPE html>${document.documentElement.outerHTML}`;
}
