import { useQuery } from '@tanstack/react-query';
import { useAuth } from '../session/auth-context';
import { ENTERPRISES_GC_MS, ENTERPRISES_STALE_MS, enterprisesKey } from './enterprise-keys';
import { enterpriseService } from './enterprise-service';

/** The signed-in user's companies (`enterprise_pivot`), cached under `enterprises` with the user. */
export function useEnterprises() {
  const { user, isAuthenticated } = useAuth();
  const userId = user?.id ?? null;
  return useQuery({
    queryKey: enterprisesKey(userId ?? ''),
    queryFn: () => enterpriseService.accessList(userId ?? 0),
    enabled: isAuthenticated && userId !== null,
    staleTime: ENTERPRISES_STALE_MS,
    gcTime: ENTERPRISES_GC_MS,
  });
}
