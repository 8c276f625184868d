import { useQuery } from '@tanstack/react-query';
import { viewsKey, WORK_STALE_MS } from '../work-keys';
import { viewService } from './view-service';

/** The views enabled in an environment. */
export function useEnabledViews(environmentId: number) {
  return useQuery({
    queryKey: viewsKey(environmentId),
    queryFn: () => viewService.list(environmentId),
    staleTime: WORK_STALE_MS,
  });
}
