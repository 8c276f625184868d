import type { QueryClient } from '@tanstack/react-query';
import { environmentsKey } from '../work-keys';

/** Every user's sidebar of the company and its environment lists are fetched again. */
export function refreshEnvironmentLists(queryClient: QueryClient, companyId: number): void {
  void queryClient.invalidateQueries({ queryKey: ['folders', String(companyId)] });
  void queryClient.invalidateQueries({ queryKey: environmentsKey(companyId) });
}
