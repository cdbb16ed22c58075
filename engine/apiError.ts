import { SITE_NAMES, siteNameOpening, type SiteKey } from './sites.ts';

/**
 * What a failure says about the site, beyond its message: `layout` a page that is not one the
 * engine can read (the site changed, or the address now serves something else); `blocked` a
 * browser check in front of the page.
 */
export type SiteFailureKind = 'layout' | 'blocked';

/** The site and the page behind a failure of a site-specific kind. */
export interface SiteFailure {
  kind: SiteFailureKind;
  site: SiteKey;
  /** The address that was asked for. */
  url: string;
}

/** Where a failure arose: at the request (no answer, or an answer that is no page) or in the page. */
export type FailureStage = 'request' | 'page';

interface FailureDetails {
  site?: SiteFailure;
  stage?: FailureStage;
}

/** The engine's one failure kind; `message` is Indonesian and shown to the user unchanged. */
export class ApiError extends Error {
  /** HTTP status of the answer that caused the failure, when there was one. */
  readonly status: number | undefined;
  /** Set for the failures that say the site changed or asks for a browser check. */
  readonly site: SiteFailure | undefined;
  readonly stage: FailureStage;

  constructor(message: string, status?: number, { site, stage = 'page' }: FailureDetails = {}) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.site = site;
    this.stage = stage;
  }
}

/** A page that answered but is not a page of its kind that the engine can read. */
export function layoutError(site: SiteKey, url: string): ApiError {
  return new ApiError(
    `Tampilan ${SITE_NAMES[site]} berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.`,
    undefined,
    { site: { kind: 'layout', site, url } },
  );
}

/** An answer that is a browser check instead of the page. */
export function blockedError(site: SiteKey, url: string, status: number): ApiError {
  return new ApiError(`${siteNameOpening(site)} meminta verifikasi browser.`, status, {
    site: { kind: 'blocked', site, url },
    stage: 'request',
  });
}

/** The kind of a failure, when it is one of the site-specific kinds. */
export function siteFailureOf(error: unknown): SiteFailure | null {
  return error instanceof ApiError ? (error.site ?? null) : null;
}
