import { MutationCache, QueryCache, QueryClient, type QueryKey } from '@tanstack/react-query';
import { isReported, reportError } from '../api/error-reporter';
import { isServiceError } from '../api/service-error';

/** An unused entry is dropped after a day; the stored image keeps the same age limit. */
export const CACHE_RETENTION_MS = 86_400_000;

function keyText(key: QueryKey | undefined): string {
  try {
    return JSON.stringify(key ?? []);
  } catch {
    return 'unserialisable-key';
  }
}

/** Reports a failed read or write unless the API client or a service wrapper already did. */
export function reportCacheFailure(
  error: unknown,
  source: 'query' | 'mutation',
  key: QueryKey | undefined,
): void {
  if (isReported(error) || isServiceError(error)) return;
  reportError(error, { tags: { source: `response-cache.${source}`, key: keyText(key) } });
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    queryCache: new QueryCache({
      onError: (error, query) => {
        reportCacheFailure(error, 'query', query.queryKey);
      },
    }),
    mutationCache: new MutationCache({
      onError: (error, _variables, _context, mutation) => {
        reportCacheFailure(error, 'mutation', mutation.options.mutationKey);
      },
    }),
    defaultOptions: {
      queries: { refetchOnWindowFocus: false, retry: 1, gcTime: CACHE_RETENTION_MS },
    },
  });
}
