import { useQuery } from '@tanstack/react-query';
import { authService } from './auth-service';
import { storeRole } from './auth-storage';
import { roleFlags } from './role';

export const roleQueryKey = (companyId: string | number) => ['role', String(companyId)] as const;

/** Only numeric company ids are asked for. */
export function isNumericCompanyId(companyId: string | number | null | undefined): boolean {
  return companyId !== null && companyId !== undefined && /^\d+$/.test(String(companyId));
}

/** The user's role in a company, fetched once per run and kept in session storage. */
export function useCompanyRole(companyId: string | number | null | undefined) {
  const enabled = isNumericCompanyId(companyId);
  const query = useQuery({
    queryKey: roleQueryKey(companyId ?? ''),
    queryFn: async () => {
      const role = await authService.roleInCompany(String(companyId));
      storeRole(role);
      return role;
    },
    enabled,
    staleTime: Infinity,
    gcTime: Infinity,
    refetchOnWindowFocus: false,
  });
  return { ...query, flags: roleFlags(query.data) };
}
