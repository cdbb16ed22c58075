// The Debian package installed with dpkg into a throw-away root, and started the way a desktop
// starts it: through its desktop entry.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { visibleWindows } from '../support/fileChooser.mjs';

const PACKAGE_DIR = 'build/host/package';
const ARTIFACTS = 'build/artifacts';
const ENTRY = 'usr/share/applications/com.velmor.tayora-desktop.desktop';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function builtPackage() {
  const found = readdirSync(PACKAGE_DIR).filter((name) => /^sorvani_.*_amd64\.deb$/.test(name));
  assert.equal(found.length, 1, `one package in ${PACKAGE_DIR} (make package builds it)`);
  return join(PACKAGE_DIR, found[0]);
}

/** Installs `deb` into an empty dpkg database under `root`; the system's libraries serve it. */
function installInto(root, deb) {
  mkdirSync(join(root, 'var/lib/dpkg/info'), { recursive: true });
  mkdirSync(join(root, 'var/lib/dpkg/updates'), { recursive: true });
  writeFileSync(join(root, 'var/lib/dpkg/status'), '');
  execFileSync(
    'dpkg',
    [
      `--root=${root}`,
      '--log=/dev/null',
      '--force-depends',
      '--force-script-chrootless',
      '--install',
      deb,
    ],
    { stdio: 'pipe' },
  );
  return execFileSync('dpkg-query', [`--root=${root}`, '-W', '-f=${Status}', 'sorvani'], {
    encoding: 'utf8',
  });
}

/** The processes for which `holds(pid)` is true. */
function processesWhere(holds) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return holds(pid);
      } catch {
        return false;
      }
    })
    .map(Number);
}

/** The processes whose executable is `binary`. */
const processesOf = (binary) =>
  processesWhere((pid) => readlinkSync(`/proc/${pid}/exe`) === binary);

/** The program and the web engine's helpers it started: all carry the root's cache folder. */
const processesWith = (variable) =>
  processesWhere((pid) =>
    readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(variable),
  );

test('the installed package starts from its desktop entry and shows the window', async () => {
  const root = mkdtempSync(join(tmpdir(), 'sorvani-root-'));
  const binary = join(root, 'usr/bin/sorvani');
  let launcher;
  try {
    assert.equal(installInto(root, builtPackage()), 'install ok installed');
    const home = join(root, 'home');
    launcher = spawn('gio', ['launch', join(root, ENTRY)], {
      stdio: 'ignore',
      env: {
        ...process.env,
        // The entry's Exec names the program; the desktop finds it on the PATH.
        PATH: `${join(root, 'usr/bin')}:${process.env.PATH}`,
        XDG_DATA_DIRS: `${join(root, 'usr/share')}:/usr/share`,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CACHE_HOME: join(home, 'cache'),
        XDG_CONFIG_HOME: join(home, 'config'),
      },
    });
    let windows = [];
    for (let i = 0; i < 200 && windows.length === 0; i++) {
      await pause(100);
      windows = visibleWindows('^Sorvani$');
    }
    assert.equal(windows.length, 1, 'one Sorvani window');
    assert.ok(processesOf(binary).length > 0, 'the window belongs to the installed program');

    // The page is painted once the rail's accent logo shows among the window's colours.
    mkdirSync(ARTIFACTS, { recursive: true });
    const picture = join(ARTIFACTS, 'package-launch.png');
    let colours = 0;
    for (let i = 0; i < 100 && colours < 50; i++) {
      await pause(200);
      execFileSync('import', ['-window', windows[0], picture]);
      colours = Number(execFileSync('identify', ['-format', '%k', picture], { encoding: 'utf8' }));
    }
    assert.ok(colours >= 50, `the window shows the page (${colours} colours)`);
  } finally {
    // The program and its web engine helpers write under the root until they have ended.
    const cacheVariable = `XDG_CACHE_HOME=${join(root, 'home', 'cache')}`;
    launcher?.kill();
    for (const pid of processesWith(cacheVariable)) process.kill(pid, 'SIGTERM');
    for (let i = 0; i < 100 && processesWith(cacheVariable).length > 0; i++) await pause(100);
    rmSync(root, { recursive: true, force: true });
  }
});
