import { QueryClient, QueryObserver } from '@tanstack/react-query';
import {
  followListenersWhenDriven,
  offerSessionCounts,
  SESSION_COUNTS_HOOK,
  type SessionCounts,
} from './sessionCounts.ts';

const client = new QueryClient();
const counts = () =>
  (window as unknown as Record<string, () => SessionCounts>)[SESSION_COUNTS_HOOK]();

beforeAll(() => {
  Object.defineProperty(navigator, 'webdriver', { value: true, configurable: true });
  followListenersWhenDriven();
  offerSessionCounts(client);
});

afterEach(() => document.body.replaceChildren());

const listener = () => {};

/** Each case registers and unregisters on a fresh element in the document; `live` is what stays. */
const CASES: { name: string; live: number; run: (element: HTMLElement) => void }[] = [
  { name: 'one listener', live: 1, run: (e) => e.addEventListener('click', listener) },
  {
    name: 'the same listener twice',
    live: 1,
    run: (e) => {
      e.addEventListener('click', listener);
      e.addEventListener('click', listener, { capture: false });
    },
  },
  {
    name: 'the same listener in both phases',
    live: 2,
    run: (e) => {
      e.addEventListener('click', listener);
      e.addEventListener('click', listener, true);
    },
  },
  {
    name: 'a listener removed',
    live: 0,
    run: (e) => {
      e.addEventListener('click', listener, { capture: true });
      e.removeEventListener('click', listener, true);
    },
  },
  {
    name: 'a once listener after its event',
    live: 0,
    run: (e) => {
      e.addEventListener('click', listener, { once: true });
      e.click();
    },
  },
  {
    name: 'a once listener before it',
    live: 1,
    run: (e) => e.addEventListener('click', listener, { once: true }),
  },
  {
    name: 'a listener whose signal aborted',
    live: 0,
    run: (e) => {
      const controller = new AbortController();
      e.addEventListener('click', listener, { signal: controller.signal });
      controller.abort();
    },
  },
  {
    name: 'a listener on an element that left the document',
    live: 0,
    run: (e) => {
      e.addEventListener('click', listener);
      e.remove();
    },
  },
  {
    // A module's bare `addEventListener(…)` runs without a target; the window is its target.
    name: "the window's listener added and removed without a target",
    live: 0,
    run: () => {
      const { addEventListener: add, removeEventListener: remove } = EventTarget.prototype;
      add.call(undefined, 'pagehide', listener);
      expect(counts().listeners).toBe(before + 1);
      remove.call(undefined, 'pagehide', listener);
    },
  },
];

let before = 0;

test.each(CASES)('$name leaves $live live', ({ live, run }) => {
  const element = document.createElement('button');
  document.body.append(element);
  before = counts().listeners;
  run(element);
  expect(counts().listeners).toBe(before + live);
});

test('observers are counted while they are subscribed', () => {
  const observer = new QueryObserver(client, { queryKey: ['a'], queryFn: () => 1 });
  expect(counts().observers).toBe(0);
  const unsubscribe = observer.subscribe(() => {});
  expect(counts().observers).toBe(1);
  unsubscribe();
  expect(counts().observers).toBe(0);
});
