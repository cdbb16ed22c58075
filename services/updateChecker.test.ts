import { hostFetch } from '../bridge/http.ts';
import { HostError } from '../bridge/ipc.ts';
import { openUrl } from '../bridge/opener.ts';
import { relaunch } from '../bridge/process.ts';
import { checkForUpdate, downloadAndInstall } from '../bridge/updater.ts';
import { hostUpdate } from './fixtures.ts';
import {
  checkAppUpdate,
  checkHostUpdate,
  checkReleaseApiUpdate,
  INSTALLED_VERSION,
  isNewerVersion,
  RELEASE_API_URL,
} from './updateChecker.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));
vi.mock('../bridge/opener.ts', () => ({ openUrl: vi.fn() }));
vi.mock('../bridge/process.ts', () => ({ relaunch: vi.fn() }));
vi.mock('../bridge/updater.ts', () => ({ checkForUpdate: vi.fn(), downloadAndInstall: vi.fn() }));

function apk(url: string, name = 'sorvani-0.5.0.apk') {
  return { name, browser_download_url: url };
}

function answerRelease(status: number, body: unknown): void {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  vi.mocked(hostFetch).mockResolvedValue(new Response(text, { status }));
}

beforeEach(() => {
  vi.resetAllMocks();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('isNewerVersion', () => {
  it.each([
    ['v0.4.1', true],
    ['0.5', true],
    ['1.0.0-beta', true],
    ['0.4.10', true],
    ['0.4.0', false],
    ['v0.4.0', false],
    ['0.4.0.9', false],
    ['0.4.0-beta', false],
    ['0.4.1-beta', false],
    ['V1.0.0', false],
    ['0.3.99', false],
    ['', false],
  ])('%s against 0.4.0 is newer: %s', (candidate, newer) => {
    expect(isNewerVersion(candidate, INSTALLED_VERSION)).toBe(newer);
  });

  it('reads empty and missing pieces as 0 on both sides', () => {
    expect(isNewerVersion('1..1', '1.0')).toBe(true);
    expect(isNewerVersion('1', '0.9.9')).toBe(true);
    expect(isNewerVersion('1.0.0', '1')).toBe(false);
  });
});

describe('checkHostUpdate', () => {
  it('answers none when the updater finds nothing newer', async () => {
    vi.mocked(checkForUpdate).mockResolvedValue(null);
    await expect(checkHostUpdate()).resolves.toBeNull();
  });

  it('treats a feed without a usable release as no update, other failures as failures', async () => {
    vi.mocked(checkForUpdate).mockRejectedValue(
      new HostError('Could not fetch a valid release JSON from the remote'),
    );
    await expect(checkHostUpdate()).resolves.toBeNull();

    const offline = new HostError('Could not resolve host: github.com');
    vi.mocked(checkForUpdate).mockRejectedValue(offline);
    await expect(checkHostUpdate()).rejects.toBe(offline);
  });

  it('installs through the updater, then restarts', async () => {
    vi.mocked(checkForUpdate).mockResolvedValue(hostUpdate);
    const order: string[] = [];
    vi.mocked(downloadAndInstall).mockImplementation(async () => {
      order.push('install');
      return null;
    });
    vi.mocked(relaunch).mockImplementation(async () => void order.push('restart'));

    const update = await checkHostUpdate();
    expect(update?.version).toBe('0.5.0');
    expect(downloadAndInstall).not.toHaveBeenCalled();
    await expect(update?.install()).resolves.toBe('done');
    expect(downloadAndInstall).toHaveBeenCalledWith(hostUpdate);
    expect(order).toEqual(['install', 'restart']);
  });

  it('leaves a package opened on the desktop to the user, without restarting', async () => {
    vi.mocked(checkForUpdate).mockResolvedValue(hostUpdate);
    vi.mocked(downloadAndInstall).mockResolvedValue({ handedTo: 'desktop' });
    const update = await checkHostUpdate();
    await expect(update?.install()).resolves.toBe('finish-on-desktop');
    expect(relaunch).not.toHaveBeenCalled();
  });

  it('does not restart when the installation fails', async () => {
    vi.mocked(checkForUpdate).mockResolvedValue(hostUpdate);
    vi.mocked(downloadAndInstall).mockRejectedValue(
      new HostError('the signature does not match the downloaded package'),
    );
    const update = await checkHostUpdate();
    await expect(update?.install()).rejects.toThrow('signature');
    expect(relaunch).not.toHaveBeenCalled();
  });
});

describe('checkReleaseApiUpdate', () => {
  it('asks the release API with the GitHub media type and its own user agent', async () => {
    answerRelease(404, { message: 'Not Found' });
    await checkReleaseApiUpdate();
    expect(hostFetch).toHaveBeenCalledWith(RELEASE_API_URL, {
      headers: { Accept: 'application/vnd.github+json', 'User-Agent': 'Sorvani' },
    });
    expect(RELEASE_API_URL).toMatch(
      /^https:\/\/api\.github\.com\/repos\/[^/]+\/[^/]+\/releases\/latest$/,
    );
  });

  it('answers none for 404 and fails with the status otherwise', async () => {
    answerRelease(404, { message: 'Not Found' });
    await expect(checkReleaseApiUpdate()).resolves.toBeNull();
    for (const status of [403, 500]) {
      answerRelease(status, { message: 'rate limited' });
      await expect(checkReleaseApiUpdate()).rejects.toThrow(
        `GitHub mengembalikan error (${status}).`,
      );
    }
  });

  it('fails on a body that is not JSON', async () => {
    answerRelease(200, '<html>down</html>');
    await expect(checkReleaseApiUpdate()).rejects.toThrow();
  });

  it.each([
    [
      'the first qualifying apk',
      [apk('https://github.com/o/r/releases/download/v0.5.0/a.apk')],
      'a.apk',
    ],
    [
      'after skipping other files and hosts',
      [
        apk('https://github.com/o/r/releases/download/v0.5.0/notes.txt', 'notes.txt'),
        apk('https://objects.githubusercontent.com/x/b.apk'),
        apk('https://github.com.example.net/o/r/c.apk'),
        apk('http://github.com/o/r/d.apk'),
        { name: 'broken.apk' },
        apk('https://github.com/o/r/releases/download/v0.5.0/e.apk'),
        apk('https://github.com/o/r/releases/download/v0.5.0/f.apk'),
      ],
      'e.apk',
    ],
  ])('offers %s', async (_, assets, file) => {
    answerRelease(200, { tag_name: 'v0.5.0', assets });
    const update = await checkReleaseApiUpdate();
    expect(update?.version).toBe('0.5.0');
    await update?.install();
    expect(openUrl).toHaveBeenCalledTimes(1);
    expect(vi.mocked(openUrl).mock.calls[0][0]).toMatch(new RegExp(`/${file}$`));
  });

  const packageOnGitHub = [apk('https://github.com/o/r/releases/download/v0.5.0/a.apk')];
  it.each([
    ['no tag', { assets: packageOnGitHub }],
    ['an empty tag', { tag_name: '', assets: packageOnGitHub }],
    ['the installed version', { tag_name: 'v0.4.0', assets: packageOnGitHub }],
    ['a tag with a capital V', { tag_name: 'V1.0.0', assets: packageOnGitHub }],
    [
      'only an apk outside GitHub',
      { tag_name: 'v0.5.0', assets: [apk('https://cdn.example.com/a.apk')] },
    ],
    ['no assets', { tag_name: 'v0.5.0' }],
    ['assets that are not a list', { tag_name: 'v0.5.0', assets: { a: packageOnGitHub[0] } }],
    ['a release that is not an object', ['v0.5.0']],
  ])('answers none for %s', async (_, release) => {
    answerRelease(200, release);
    await expect(checkReleaseApiUpdate()).resolves.toBeNull();
  });
});

describe('checkAppUpdate', () => {
  it.each([
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36', 'release API'],
    ['Mozilla/5.0 (Linux; android 9) AppleWebKit/537.36', 'release API'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'host'],
  ])('%s uses the %s check', async (userAgent, path) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
    answerRelease(404, {});
    vi.mocked(checkForUpdate).mockResolvedValue(null);
    await checkAppUpdate();
    expect(hostFetch).toHaveBeenCalledTimes(path === 'host' ? 0 : 1);
    expect(checkForUpdate).toHaveBeenCalledTimes(path === 'host' ? 1 : 0);
  });
});
