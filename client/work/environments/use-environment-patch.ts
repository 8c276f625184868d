import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { useAuth } from '../../core/session/auth-context';
import type { SidebarAnswer } from '../folders/folder-types';
import { optimisticWrite } from '../optimistic-write';
import { environmentsKey, foldersKey } from '../work-keys';
import { useSelectionAccess } from './selection-access';
import {
  patchEnvironmentList,
  patchSidebarEnvironment,
  type EnvironmentPatch,
} from './environment-cache';

/**
 * Changes an environment in the cached sidebar, the environment list and the selected environment
 * ahead of `request`; all are restored when it fails (the failure is rethrown for the caller's
 * notice).
 */
export function useEnvironmentPatch() {
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const { user } = useAuth();
  const companyId = enterprise?.id ?? 0;
  const userId = user?.id ?? 0;
  const selection = useSelectionAccess();
  return useCallback(
    <T>(id: number, patch: EnvironmentPatch, request: () => Promise<T>): Promise<T> => {
      const sidebar = foldersKey(companyId, userId);
      const list = environmentsKey(companyId);
      const selected = selection.selected?.id === id ? selection.selected : null;
      const written = optimisticWrite(
        queryClient,
        [sidebar, list],
        () => {
          queryClient.setQueryData<SidebarAnswer>(sidebar, (answer) =>
            answer ? patchSidebarEnvironment(answer, id, patch) : answer,
          );
          queryClient.setQueriesData({ queryKey: list }, (cached: unknown) =>
            patchEnvironmentList(cached, id, patch),
          );
          if (selected) selection.show({ ...selected, ...patch });
        },
        request,
      );
      return written.catch((failure: unknown) => {
        if (selected) selection.show(selected);
        throw failure;
      });
    },
    [queryClient, companyId, userId, selection],
  );
}
