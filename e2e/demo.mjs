// Starts the fixture sites and the real application pointed at them, so every screen can be
// tried without the network, on the display it was started from with a session bus, a
// notification daemon and a silent sound server of its own, as the journeys have them. The
// application's data stays in build/demo between runs.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { APP_BINARY } from './support/app.mjs';
import { startDesktop } from './support/desktop.mjs';
import { COMPILED_IN_HOSTS } from './support/fixtures.mjs';
import { enterSandbox, prepareSandbox } from './support/sandbox.mjs';
import { makeChapterPages } from './fixtures/komiku/_chapter-pages.mjs';
import { startFixtureServer } from './fixtures/server.mjs';

/** An override of the release feed that offers a newer version, for the update banner. */
const UPDATE_OFFER = {
  site: 'release',
  path: '/velmor/tayora-desktop/releases/latest/download/latest.json',
  contentType: 'application/json',
  body: JSON.stringify({
    version: '9.0.0',
    notes: 'Versi contoh dari situs contoh.',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: {
      'linux-x86_64': {
        url: 'https://github.com/velmor/tayora-desktop/releases/download/v9.0.0/sorvani_9.0.0_amd64.deb',
        signature: 'contoh',
      },
    },
  }),
};

if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
  console.error('Demo ini membutuhkan layar grafis. Tanpa layar, jalankan: xvfb-run -a make demo');
  process.exit(1);
}
enterSandbox({ network: false });
const desktop = await startDesktop({ currentDisplay: true });

const data = resolve('build/demo');
mkdirSync(data, { recursive: true });
await makeChapterPages();
const server = await startFixtureServer({ virtualHosts: COMPILED_IN_HOSTS });
const cleanUp = prepareSandbox(server.caFile);
const control = server.controlUrl;
const offer = resolve(data, 'tawarkan-pembaruan.json');
writeFileSync(offer, JSON.stringify(UPDATE_OFFER));
console.log(`Kendali situs contoh: ${control}`);
console.log(
  `Situs gagal: curl -X POST ${control}/override -d '{"site":"otakudesu","path":"/","fault":"500"}'` +
    ` · pembaruan: curl -X POST ${control}/override --data @${offer}` +
    ` · pulihkan: curl -X POST ${control}/reset`,
);
// At start the application reads the published source list, which the fixture sites answer
// with their own addresses: from then on every source is a fixture site.
const app = spawn(APP_BINARY, [], {
  stdio: 'inherit',
  env: {
    ...desktop.env,
    SSL_CERT_FILE: server.caFile,
    XDG_DATA_HOME: resolve(data, 'data'),
    XDG_CACHE_HOME: resolve(data, 'cache'),
  },
});
const [code] = await once(app, 'exit');
await server.stop();
await desktop.stop();
cleanUp();
process.exit(code ?? 0);
