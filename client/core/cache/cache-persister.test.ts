import {
  persistQueryClientRestore,
  persistQueryClientSave,
  type PersistedClient,
  type Persister,
} from '@tanstack/react-query-persist-client';
import { dehydrate } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { CACHE_BUSTER, CACHE_MAX_AGE_MS, persistOptions } from './cache-persister';
import { createQueryClient } from './query-client';

/** The same options with the stored image kept in memory instead of IndexedDB. */
function memory(image?: PersistedClient) {
  let stored = image;
  const persister: Persister = {
    persistClient: (client) => {
      stored = client;
    },
    restoreClient: () => stored,
    removeClient: () => {
      stored = undefined;
    },
  };
  return { options: { ...persistOptions, persister }, stored: () => stored };
}

function imageWith(
  key: unknown[],
  data: unknown,
  timestamp: number,
  buster: string,
): PersistedClient {
  const source = createQueryClient();
  source.setQueryData(key, data);
  return { timestamp, buster, clientState: dehydrate(source) };
}

describe('persisted cache image', () => {
  it('writes successful entries except excluded keys', async () => {
    const queryClient = createQueryClient();
    queryClient.setQueryData(['enterprises', 7], [{ uuid: 'a' }]);
    queryClient.setQueryData(['chat-messages', 42], [{ id: 1 }]);
    const { options, stored } = memory();

    await persistQueryClientSave({ ...options, queryClient });

    const keys = stored()?.clientState.queries.map((query) => query.queryKey);
    expect(keys).toEqual([['enterprises', 7]]);
    expect(stored()?.buster).toBe(CACHE_BUSTER);
  });

  it.each([
    { name: 'a fresh image of this version', age: 1_000, buster: CACHE_BUSTER, restored: true },
    { name: 'an image of another version', age: 1_000, buster: 'v1', restored: false },
    {
      name: 'an image older than a day',
      age: CACHE_MAX_AGE_MS + 1,
      buster: CACHE_BUSTER,
      restored: false,
    },
  ])('restores $name: $restored', async ({ age, buster, restored }) => {
    const { options, stored } = memory(
      imageWith(['enterprises', 7], ['kept'], Date.now() - age, buster),
    );
    const queryClient = createQueryClient();

    await persistQueryClientRestore({ ...options, queryClient });

    expect(queryClient.getQueryData(['enterprises', 7])).toEqual(restored ? ['kept'] : undefined);
    if (!restored) expect(stored()).toBeUndefined();
  });
});
