import { createAsyncStoragePersister } from '@tanstack/query-async-storage-persister';
import type { PersistQueryClientOptions } from '@tanstack/react-query-persist-client';
import { createStore, del, get, set, type UseStore } from 'idb-keyval';
import { shouldPersistQuery } from './persist-filter';

export const CACHE_DATABASE = 'keyval-store';
export const CACHE_OBJECT_STORE = 'keyval';
export const CACHE_STORAGE_KEY = 'tovu-rq-cache';
/** Images written under another tag are discarded on restore. */
export const CACHE_BUSTER = 'v2';
export const CACHE_MAX_AGE_MS = 86_400_000;
export const CACHE_WRITE_THROTTLE_MS = 1_000;

// Opened on first use, so that merely loading the module touches no database.
let store: UseStore | undefined;
function cacheStore(): UseStore {
  store ??= createStore(CACHE_DATABASE, CACHE_OBJECT_STORE);
  return store;
}

const persister = createAsyncStoragePersister({
  storage: {
    getItem: async (key) => (await get<string>(key, cacheStore())) ?? null,
    setItem: (key, value: string) => set(key, value, cacheStore()),
    removeItem: (key) => del(key, cacheStore()),
  },
  key: CACHE_STORAGE_KEY,
  throttleTime: CACHE_WRITE_THROTTLE_MS,
});

export const persistOptions: Omit<PersistQueryClientOptions, 'queryClient'> = {
  persister,
  maxAge: CACHE_MAX_AGE_MS,
  buster: CACHE_BUSTER,
  dehydrateOptions: { shouldDehydrateQuery: shouldPersistQuery },
};

async function removeImage(): Promise<void> {
  try {
    await persister.removeClient();
  } catch {
    // Nothing to do: a stale image is discarded by age anyway.
  }
}

/**
 * Deletes the stored image. A throttled save may still be under way when the cache was just
 * emptied, so the image is deleted once more after the throttle window.
 */
export async function clearPersistedCache(): Promise<void> {
  await removeImage();
  await new Promise((resolve) => setTimeout(resolve, CACHE_WRITE_THROTTLE_MS + 100));
  await removeImage();
}
