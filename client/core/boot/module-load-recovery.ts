/** Session-storage key of the instant of the last automatic reload after a failed module load. */
export const LAST_CHUNK_RELOAD_KEY = 'tovu:last-chunk-reload';
export const CHUNK_RELOAD_GUARD_MS = 10_000;

export interface ReloadEnvironment {
  readonly storage: Pick<Storage, 'getItem' | 'setItem'>;
  readonly now: () => number;
  readonly reload: () => void;
}

/** True unless the last automatic reload is less than ten seconds old. */
export function shouldReloadAfterModuleFailure(lastReload: string | null, now: number): boolean {
  if (lastReload === null || lastReload === '') return true;
  const last = Number(lastReload);
  if (!Number.isFinite(last)) return true;
  return now - last >= CHUNK_RELOAD_GUARD_MS;
}

const pageEnvironment = (): ReloadEnvironment => ({
  storage: window.sessionStorage,
  now: Date.now,
  reload: () => {
    window.location.reload();
  },
});

/**
 * A screen's module failed to load (typically a new build replaced the files): reload once, but
 * not again within ten seconds, so that a missing file cannot loop. Returns whether it reloads.
 */
export function recoverFromModuleLoadFailure(environment: ReloadEnvironment = pageEnvironment()) {
  const now = environment.now();
  let last: string | null;
  try {
    last = environment.storage.getItem(LAST_CHUNK_RELOAD_KEY);
  } catch {
    last = null;
  }
  if (!shouldReloadAfterModuleFailure(last, now)) return false;
  try {
    environment.storage.setItem(LAST_CHUNK_RELOAD_KEY, String(now));
  } catch {
    // Without storage the guard cannot hold; reloading once is still right.
  }
  environment.reload();
  return true;
}

/** Listens for the bundler's failed preloads of screen modules. */
export function installModuleLoadRecovery(): void {
  window.addEventListener('vite:preloadError', (event) => {
    event.preventDefault();
    recoverFromModuleLoadFailure();
  });
}
