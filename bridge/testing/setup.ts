// The web view keeps the library in IndexedDB; each test starts with an empty one.
import 'fake-indexeddb/auto';
import { configure } from '@testing-library/dom';

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

// The web view has Uint8Array.fromBase64; Node, under the tests, may not yet.
if (!('fromBase64' in Uint8Array)) {
  Object.defineProperty(Uint8Array, 'fromBase64', {
    value: (text: string) => new Uint8Array(Buffer.from(text, 'base64')),
  });
}

// The screens' tests render the whole frame; on a busy two-core machine a render and the effects
// it waits for can take longer than the library's one-second default for `waitFor`/`findBy*`.
configure({ asyncUtilTimeout: 5000 });
