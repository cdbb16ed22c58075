// The library as the application keeps it in the web view's IndexedDB, read by the journeys the
// way the next start of the application reads it: a second copy of the library's store, loaded
// into the page once, loads it afresh on every read.
import { buildPageScript } from './pageScript.mjs';

let bundle;

/**
 * The stored library (the empty library when nothing is stored yet). A library that a journey
 * put under the local key of earlier versions is taken over by this read, as by a start.
 */
export async function storedLibrary(driver) {
  const loaded = await driver.executeScript('return Boolean(window.__sorvaniLibrary)');
  if (!loaded) {
    bundle ??= await buildPageScript('library/store.ts', '__sorvaniLibraryStore');
    await driver.executeScript(`${bundle}\nwindow.__sorvaniLibrary = __sorvaniLibraryStore;`);
  }
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const library = window.__sorvaniLibrary;
     library.loadLibrary().then(() => done(library.currentLibrary()), (e) => done({ thrown: String(e) }));`,
  );
}
