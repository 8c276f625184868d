import { useQuery } from '@tanstack/react-query';
import { environmentTagsKey } from '../work-keys';
import { labelService } from './label-service';

/**
 * An environment's label definitions. The key sits under the environment's tags key, so that
 * whatever refreshes the tags (their realtime event) refreshes these too.
 */
export const labelDefinitionsKey = (environmentId: number) =>
  [...environmentTagsKey(environmentId), 'definitions'] as const;

export function useLabels(environmentId: number) {
  return useQuery({
    queryKey: labelDefinitionsKey(environmentId),
    queryFn: () => labelService.list(environmentId),
  });
}
