// Loaded into the running application by journeys that exercise the engine before a screen
// shows its result: the same modules the interface bundles, over the real bridge and host.
import { hostFetch } from '../../bridge/http.ts';
import * as fetchLayer from '../../engine/fetch.ts';
import * as registry from '../../engine/registry.ts';
import * as otakudesu from '../../engine/otakudesu/index.ts';
import * as search from '../../engine/search.ts';
import * as updates from '../../services/updateChecker.ts';
import * as libraryBackup from '../../library/backup.ts';
import * as libraryMutations from '../../library/mutations.ts';
import * as libraryStore from '../../library/store.ts';

// The library without its React hook, so the probe carries no React of its own.
const library = { ...libraryStore, ...libraryMutations, ...libraryBackup };

async function settle<T>(work: () => Promise<T>): Promise<{ value?: T; error?: unknown }> {
  try {
    return { value: await work() };
  } catch (error) {
    const { name, message, status } = error as { name?: string; message?: string; status?: number };
    return { error: { name, message, status } };
  }
}

Object.assign(window, {
  __sorvaniProbe: { hostFetch, fetchLayer, registry, otakudesu, search, updates, settle, library },
});
