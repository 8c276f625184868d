import { useQuery } from '@tanstack/react-query';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { companyUsersKey, environmentMembersKey, MEMBERS_GC_MS, WORK_STALE_MS } from '../work-keys';
import { memberService } from './member-service';

/** The explicit members of an environment. */
export function useEnvironmentMembers(environmentId: number) {
  return useQuery({
    queryKey: environmentMembersKey(environmentId),
    queryFn: () => memberService.list(environmentId),
    staleTime: WORK_STALE_MS,
    gcTime: MEMBERS_GC_MS,
  });
}

/** Every member of the selected company, for the person picker and the implicit members. */
export function useCompanyUsers() {
  const { enterprise } = useEnterpriseContext();
  const companyId = enterprise?.id ?? null;
  return useQuery({
    queryKey: companyUsersKey(companyId ?? ''),
    queryFn: () => memberService.companyUsers(companyId ?? 0),
    enabled: companyId !== null,
    staleTime: WORK_STALE_MS,
  });
}
