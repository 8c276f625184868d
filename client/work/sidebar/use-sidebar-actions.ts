import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useMemo, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { dispatchWindowEvent, FAVORITE_CHANGED_EVENT } from '../../core/events/window-events';
import { useNavigationRecord } from '../../core/shell/use-navigation-record';
import { useAuth } from '../../core/session/auth-context';
import { environmentService } from '../environments/environment-service';
import type { Environment } from '../environments/environment-types';
import { folderService } from '../folders/folder-service';
import type { SidebarAnswer, SidebarStyle } from '../folders/folder-types';
import { environmentsKey, foldersKey } from '../work-keys';
import { withFolderOpen } from './sidebar-route';

/**
 * The sidebar's writes: the layout map (cache first, then the service, one request at a time),
 * filing environments, and favourites.
 */
export function useSidebarActions() {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const { user } = useAuth();
  const { write: writeNavigation } = useNavigationRecord();
  const companyId = enterprise?.id ?? '';
  const key = useMemo(() => foldersKey(companyId, user?.id ?? ''), [companyId, user?.id]);
  const saving = useRef<Promise<unknown>>(Promise.resolve());

  const reload = useCallback(
    () =>
      Promise.all([
        queryClient.invalidateQueries({ queryKey: key }),
        queryClient.invalidateQueries({ queryKey: environmentsKey(companyId) }),
      ]),
    [queryClient, key, companyId],
  );

  /** The map the user made stays on screen even when storing it fails, until the next reload. */
  const storeStyle = useCallback(
    async (style: SidebarStyle) => {
      await queryClient.cancelQueries({ queryKey: key });
      queryClient.setQueryData<SidebarAnswer>(key, (answer) =>
        answer ? { ...answer, sidebar_style: style } : answer,
      );
      saving.current = saving.current.then(
        () => folderService.saveStyle(style),
        () => folderService.saveStyle(style),
      );
      try {
        await saving.current;
      } catch (failure) {
        console.warn('[Sidebar] the layout map was not stored', failure);
      }
    },
    [queryClient, key],
  );

  const setFolderOpen = useCallback(
    (folderId: number, open: boolean) => {
      writeNavigation({ openFoldersById: { [String(folderId)]: open } });
      const answer = queryClient.getQueryData<SidebarAnswer>(key);
      if (answer) void storeStyle(withFolderOpen(answer.sidebar_style, folderId, open));
    },
    [writeNavigation, queryClient, key, storeStyle],
  );

  const fileEnvironment = useCallback(
    async (environmentId: number, targetFolderId: number | null, position: number) => {
      try {
        await folderService.moveEnvironment(environmentId, targetFolderId, position);
      } catch {
        toast.error(t('error_moving_item'));
      } finally {
        await reload();
      }
    },
    [t, reload],
  );

  /** Asks for the wanted state, so that a repeated request cannot undo it. */
  const setFavorite = useCallback(
    async (environment: Environment, favorite: boolean) => {
      await queryClient.cancelQueries({ queryKey: key });
      const snapshot = queryClient.getQueryData<SidebarAnswer>(key);
      queryClient.setQueryData<SidebarAnswer>(key, (answer) => {
        if (!answer) return answer;
        const others = answer.favorite_environments.filter((entry) => entry.id !== environment.id);
        return { ...answer, favorite_environments: favorite ? [...others, environment] : others };
      });
      try {
        const result = await environmentService.setFavorite(environment.id, favorite);
        dispatchWindowEvent(FAVORITE_CHANGED_EVENT, {
          environmentId: environment.id,
          favorite: result,
        });
      } catch {
        queryClient.setQueryData(key, snapshot);
        toast.error(t('an_unexpected_error_occurred'));
      }
      await queryClient.invalidateQueries({ queryKey: key });
    },
    [queryClient, key, t],
  );

  return useMemo(
    () => ({ storeStyle, setFolderOpen, fileEnvironment, setFavorite, reload }),
    [storeStyle, setFolderOpen, fileEnvironment, setFavorite, reload],
  );
}
