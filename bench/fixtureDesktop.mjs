// What a benchmark in the real window over the fixture sites starts before its first launch: the
// private view of the machine (its own loopback and names), a private desktop, the fixture server
// for the compiled-in site names, the fixtures' description the page helpers read, and the
// environment that launches the application in it, drawn as the product draws it or as WebDriver
// leaves it.
import { startDesktop } from '../e2e/support/desktop.mjs';
import { COMPILED_IN_HOSTS } from '../e2e/support/fixtures.mjs';
import { enterSandbox, prepareSandbox } from '../e2e/support/sandbox.mjs';
import { makeChapterPages } from '../e2e/fixtures/komiku/_chapter-pages.mjs';
import { startFixtureServer } from '../e2e/fixtures/server.mjs';

/**
 * Runs this script again inside the sandbox unless it already is, then starts the desktop and
 * the fixture server (after making the long chapter's pages when `chapterPages`). Answers them,
 * `env` for a window in WebDriver's default drawing, `productEnv` for one drawn as the product
 * draws it, and stop(), which ends what this started.
 */
export async function startFixtureDesktop({ chapterPages = false } = {}) {
  enterSandbox({ network: true });
  if (chapterPages) await makeChapterPages();
  const desktop = await startDesktop();
  const server = await startFixtureServer({ virtualHosts: COMPILED_IN_HOSTS });
  const cleanUp = prepareSandbox(server.caFile);
  process.env.SORVANI_FIXTURES = JSON.stringify({
    origins: server.origins,
    caFile: server.caFile,
    controlUrl: server.controlUrl,
  });
  const env = { ...desktop.env, SSL_CERT_FILE: server.caFile };
  return {
    desktop,
    server,
    env,
    // The product's window turns compositing off where only software renders, as here; a driven
    // window keeps WebKit's default unless told, so it is told through WebKit's own switch. Such
    // a window must take no screenshot: WebDriver's screenshots hang without compositing.
    productEnv: { ...env, WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
    async stop() {
      await server.stop();
      await desktop.stop();
      cleanUp();
    },
  };
}
