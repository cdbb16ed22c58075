import type { HostUpdate } from '../bridge/updater.ts';
import { INSTALLED_VERSION } from './updateChecker.ts';

/** A newer release as the host's updater reports it, for the services' tests. */
export const hostUpdate: HostUpdate = {
  rid: 7,
  version: '0.5.0',
  currentVersion: INSTALLED_VERSION,
  date: null,
  body: null,
  rawJson: {},
};
