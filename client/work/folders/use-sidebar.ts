import { useQuery } from '@tanstack/react-query';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { useAuth } from '../../core/session/auth-context';
import { foldersKey, WORK_STALE_MS } from '../work-keys';
import { folderService } from './folder-service';

/** The whole sidebar of the selected company for the signed-in user (GET /folder). */
export function useSidebar() {
  const { enterprise } = useEnterpriseContext();
  const { user } = useAuth();
  const companyId = enterprise?.id ?? null;
  const userId = user?.id ?? null;
  return useQuery({
    queryKey: foldersKey(companyId ?? '', userId ?? ''),
    queryFn: () => folderService.sidebar(companyId ?? 0, userId ?? 0),
    enabled: companyId !== null && userId !== null,
    staleTime: WORK_STALE_MS,
  });
}
