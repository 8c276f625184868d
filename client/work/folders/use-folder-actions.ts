import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { shareLinkFor } from '../../core/host-bridge/desktop-links';
import { environmentsKey } from '../work-keys';
import { folderService } from './folder-service';
import type { Folder } from './folder-types';

/** A folder's page inside its company. */
export const folderPath = (companyUuid: string, folderId: number) =>
  `/c/${encodeURIComponent(companyUuid)}/f/${String(folderId)}`;

/** Copies an absolute link; tells the user whether it worked. */
export async function copyLink(path: string, t: (key: string) => string): Promise<void> {
  try {
    await navigator.clipboard.writeText(shareLinkFor(path));
    toast.success(t('link_copied_successfully'));
  } catch {
    toast.error(t('error_copying'));
  }
}

/**
 * The folder requests with their notices; each reloads the sidebar (and the folder pages) after.
 * Every action answers whether it worked.
 */
export function useFolderActions() {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const companyId = enterprise?.id ?? 0;

  const reload = useCallback(async () => {
    await Promise.all([
      queryClient.invalidateQueries({ queryKey: ['folders', String(companyId)] }),
      queryClient.invalidateQueries({ queryKey: ['folder-by-id', String(companyId)] }),
      queryClient.invalidateQueries({ queryKey: environmentsKey(companyId) }),
    ]);
  }, [queryClient, companyId]);

  const attempt = useCallback(
    async (call: () => Promise<unknown>, success: string, failure: string): Promise<boolean> => {
      try {
        await call();
        toast.success(t(success));
        return true;
      } catch {
        toast.error(t(failure));
        return false;
      } finally {
        await reload();
      }
    },
    [t, reload],
  );

  return useMemo(
    () => ({
      /** Name and icon (and colour from the sidebar); the parent is never changed here. */
      update: (folder: Folder, change: { name: string; emoji: string; color?: string }) =>
        attempt(
          () =>
            folderService.update(folder.id, {
              name: change.name,
              parent_id: null,
              emoji: change.emoji,
              ...(change.color !== undefined ? { color: change.color } : {}),
            }),
          'folder_edited_successfully',
          'an_unexpected_error_occurred',
        ),
      createSubfolder: (parent: Folder, change: { name: string; emoji: string }) =>
        attempt(
          () =>
            folderService.create({
              name: change.name,
              parent_id: parent.id,
              enterprise_id: companyId,
              emoji: change.emoji,
            }),
          'subfolder_created',
          'error_creating_subfolder',
        ),
      move: (folder: Folder, targetId: number | null) =>
        attempt(
          () => folderService.moveFolder(folder.id, targetId),
          'folder_moved',
          'error_moving_folder',
        ),
      remove: (folder: Folder) =>
        attempt(
          () => folderService.remove(folder.id),
          'folder_deleted_successfully',
          'an_unexpected_error_occurred',
        ),
      copyLink: (folder: Folder) =>
        copyLink(folderPath(enterprise?.uuid ?? '', folder.id), (key) => t(key)),
      reload,
    }),
    [attempt, companyId, enterprise?.uuid, reload, t],
  );
}
