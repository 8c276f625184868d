import type { QueryClient, QueryKey } from '@tanstack/react-query';

/**
 * Writes caches ahead of a request: pending fetches of every touched key (and the keys under it)
 * are cancelled so that they cannot overwrite the write, each cache is snapshotted, `write` runs,
 * then `request`. On failure every snapshot is put back and the failure rethrown.
 */
export async function optimisticWrite<T>(
  queryClient: QueryClient,
  keys: readonly QueryKey[],
  write: () => void,
  request: () => Promise<T>,
): Promise<T> {
  await Promise.all(keys.map((queryKey) => queryClient.cancelQueries({ queryKey })));
  const snapshot = keys.flatMap((queryKey) => queryClient.getQueriesData({ queryKey }));
  write();
  try {
    return await request();
  } catch (failure) {
    for (const [queryKey, data] of snapshot) queryClient.setQueryData(queryKey, data);
    throw failure;
  }
}
