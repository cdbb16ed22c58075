/** The primary site's fixture origins and the values its fixture episode pages carry. */
import { FIXTURE_ORIGINS } from '../testing/fixtureHttp.ts';

export const SITE = FIXTURE_ORIGINS.otakudesu;
export const FILEDON = FIXTURE_ORIGINS.filedon;
export const NONCE = '7c1f0e9a3b';
export const NONCE_ACTION = 'aa1208d27f29ca340c92c66d1926f13f';
export const SERVER_ACTION = '2a3505c93b0035d3f455df82bf976b84';
