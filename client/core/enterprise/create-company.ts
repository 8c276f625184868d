import type { QueryClient } from '@tanstack/react-query';
import { ENTERPRISE_LIST_PREFIXES } from './enterprise-keys';

/** The name of a company made from the switcher's "add new" entry. */
export const NEW_COMPANY_NAME = 'Meu Espaco de Trabalho';

/** Marks every cached company list stale after a company was created. */
export function invalidateCompanyLists(queryClient: QueryClient): void {
  for (const queryKey of ENTERPRISE_LIST_PREFIXES) {
    void queryClient.invalidateQueries({ queryKey });
  }
}
