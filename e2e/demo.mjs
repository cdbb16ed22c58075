// Starts the fixture sites and the real application pointed at them, so every screen can be
// tried without the network. The application's data stays in build/demo between runs.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { APP_BINARY } from './support/app.mjs';
import { COMPILED_IN_HOSTS } from './support/fixtures.mjs';
import { enterSandbox, prepareSandbox } from './support/sandbox.mjs';
import { makeChapterPages } from './fixtures/komiku/_chapter-pages.mjs';
import { startFixtureServer } from './fixtures/server.mjs';

if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
  console.error('Demo ini membutuhkan layar grafis. Tanpa layar, jalankan: xvfb-run -a make demo');
  process.exit(1);
}
enterSandbox({ network: false });

const data = resolve('build/demo');
mkdirSync(data, { recursive: true });
await makeChapterPages();
const server = await startFixtureServer({ virtualHosts: COMPILED_IN_HOSTS });
const cleanUp = prepareSandbox(server.caFile);
console.log('Situs contoh berjalan:', JSON.stringify(server.origins));
// At start the application reads the published source list, which the fixture sites answer
// with their own addresses: from then on every source is a fixture site.
const app = spawn(APP_BINARY, [], {
  stdio: 'inherit',
  env: {
    ...process.env,
    SSL_CERT_FILE: server.caFile,
    XDG_DATA_HOME: resolve(data, 'data'),
    XDG_CACHE_HOME: resolve(data, 'cache'),
  },
});
const [code] = await once(app, 'exit');
await server.stop();
cleanUp();
process.exit(code ?? 0);
