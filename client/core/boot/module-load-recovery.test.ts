import { describe, expect, it, vi } from 'vitest';
import { LAST_CHUNK_RELOAD_KEY, recoverFromModuleLoadFailure } from './module-load-recovery';

function environment(stored: string | null, now: number) {
  const store = new Map<string, string>();
  if (stored !== null) store.set(LAST_CHUNK_RELOAD_KEY, stored);
  const reload = vi.fn();
  return {
    store,
    reload,
    env: {
      storage: {
        getItem: (key: string) => store.get(key) ?? null,
        setItem: (key: string, value: string) => store.set(key, value),
      },
      now: () => now,
      reload,
    },
  };
}

describe('reload after a failed screen module', () => {
  it.each([
    { name: 'no earlier reload', stored: null, reloads: true },
    { name: '5 seconds after an automatic reload', stored: '95000', reloads: false },
    { name: '10 seconds after one', stored: '90000', reloads: true },
    { name: 'an unreadable stored value', stored: 'x', reloads: true },
  ])('$name: reloads $reloads', ({ stored, reloads }) => {
    const { env, reload, store } = environment(stored, 100_000);
    expect(recoverFromModuleLoadFailure(env)).toBe(reloads);
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(store.get(LAST_CHUNK_RELOAD_KEY)).toBe(reloads ? '100000' : stored);
  });
});
