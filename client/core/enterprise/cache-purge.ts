import type { QueryClient, QueryKey } from '@tanstack/react-query';

/** Cache entries that outlive a change of company: the company list, the user, the language. */
const KEPT_PREFIXES = ['enterprises', 'user', 'lang'] as const;

export function survivesCompanyChange(key: QueryKey): boolean {
  const first = key[0];
  return typeof first === 'string' && KEPT_PREFIXES.some((prefix) => first.startsWith(prefix));
}

/** Removes every cached answer that belonged to the previous company. */
export function purgeCompanyData(queryClient: QueryClient): void {
  queryClient.removeQueries({ predicate: (query) => !survivesCompanyChange(query.queryKey) });
}
