import { hostFetch } from '../bridge/http.ts';
import { openUrl } from '../bridge/opener.ts';
import { relaunch } from '../bridge/process.ts';
import { checkForUpdate, downloadAndInstall, type HostUpdate } from '../bridge/updater.ts';
import { version } from '../package.json';
import { isMobileHost } from './platform.ts';

/** The version of this build, the one the host and the package carry too. */
export const INSTALLED_VERSION = version;

/** The latest published release of the program, as the GitHub REST API describes it. */
export const RELEASE_API_URL = 'https://api.github.com/repos/velmor/tayora-desktop/releases/latest';

/** GitHub's web host: a mobile package is only taken from addresses under it. */
export const RELEASE_DOWNLOAD_ORIGIN = 'https://github.com';

/** The host updater's words when the feed holds no usable release: nothing to update. */
const NO_RELEASE_FEED = 'valid release JSON';

/**
 * How an install ended: `done` once handed over, `finish-on-desktop` when the package was opened
 * in the desktop's installer and the user completes the installation there.
 */
export type InstallResult = 'done' | 'finish-on-desktop';

/** A newer version, ready to install when the user agrees. */
export interface AvailableUpdate {
  /** Without a leading "v". */
  version: string;
  /** Completes once the installation has been handed over; fails otherwise. */
  install: () => Promise<InstallResult>;
}

function versionPart(piece: string | undefined): number | null {
  if (piece === undefined || piece === '') return 0;
  return /^\d+$/.test(piece) ? Number(piece) : null;
}

/**
 * Whether `candidate` is newer than `installed`, by the first three dot-separated numbers. One
 * leading lower-case "v" of the candidate is ignored; a piece that is not a number decides
 * "not newer" as soon as it is reached.
 */
export function isNewerVersion(candidate: string, installed: string): boolean {
  const ours = (candidate.startsWith('v') ? candidate.slice(1) : candidate).split('.');
  const theirs = installed.split('.');
  for (let i = 0; i < 3; i++) {
    const a = versionPart(ours[i]);
    const b = versionPart(theirs[i]);
    if (a === null || b === null) return false;
    if (a !== b) return a > b;
  }
  return false;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The desktop check: the host's updater finds, verifies and installs; then the app restarts,
 * unless the package went to the desktop's installer.
 */
export async function checkHostUpdate(): Promise<AvailableUpdate | null> {
  let update: HostUpdate | null;
  try {
    update = await checkForUpdate();
  } catch (error) {
    if (errorText(error).includes(NO_RELEASE_FEED)) return null;
    throw error;
  }
  if (!update) return null;
  const found = update;
  return {
    version: found.version,
    install: async () => {
      const handOver = await downloadAndInstall(found);
      if (handOver?.handedTo === 'desktop') return 'finish-on-desktop';
      await relaunch();
      return 'done';
    },
  };
}

interface ReleaseAsset {
  name: string;
  browser_download_url: string;
}

function isReleaseAsset(value: unknown): value is ReleaseAsset {
  if (typeof value !== 'object' || value === null) return false;
  const asset = value as Record<string, unknown>;
  return typeof asset.name === 'string' && typeof asset.browser_download_url === 'string';
}

function packageAsset(release: Record<string, unknown>): ReleaseAsset | undefined {
  const assets = Array.isArray(release.assets) ? release.assets : [];
  return assets
    .filter(isReleaseAsset)
    .find(
      (asset) =>
        asset.name.endsWith('.apk') &&
        asset.browser_download_url.startsWith(`${RELEASE_DOWNLOAD_ORIGIN}/`),
    );
}

/** The mobile check: the release API names the package, which the system then downloads. */
export async function checkReleaseApiUpdate(): Promise<AvailableUpdate | null> {
  const response = await hostFetch(RELEASE_API_URL, {
    headers: { Accept: 'application/vnd.github+json', 'User-Agent': 'Sorvani' },
  });
  if (!response.ok) {
    await response.body?.cancel();
    if (response.status === 404) return null;
    throw new Error(`GitHub mengembalikan error (${response.status}).`);
  }
  const body: unknown = await response.json();
  const release =
    typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {};
  const tag = typeof release.tag_name === 'string' ? release.tag_name : '';
  const asset = packageAsset(release);
  if (!tag || !asset || !isNewerVersion(tag, INSTALLED_VERSION)) return null;
  return {
    version: tag.startsWith('v') ? tag.slice(1) : tag,
    install: async () => {
      await openUrl(asset.browser_download_url);
      return 'done';
    },
  };
}

/** The check this host uses. */
export function checkAppUpdate(): Promise<AvailableUpdate | null> {
  return isMobileHost() ? checkReleaseApiUpdate() : checkHostUpdate();
}
