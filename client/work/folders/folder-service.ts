import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import {
  asFolder,
  asSidebarAnswer,
  asSidebarStyle,
  type Folder,
  type SidebarAnswer,
  type SidebarStyle,
} from './folder-types';
import {
  asBreadcrumb,
  asEnvironment,
  type BreadcrumbEntry,
  isRecord,
  type Environment,
} from '../environments/environment-types';

export interface FolderPage {
  readonly folder: Folder | null;
  readonly environment: Environment | null;
  readonly breadcrumb: readonly BreadcrumbEntry[];
}

/** Endpoints of folders and the sidebar; every failure becomes a ServiceError. */
export const folderService = {
  sidebar: (companyId: number, userId: number): Promise<SidebarAnswer> =>
    serviceCall(async () =>
      asSidebarAnswer(
        (await apiClient.get('/folder', { params: { enterprise_id: companyId, user_id: userId } }))
          .data,
      ),
    ),

  page: (folderId: number, companyId: number, userId: number): Promise<FolderPage> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get(`/folder/${String(folderId)}`, {
          params: { enterprise_id: companyId, user_id: userId },
        })
      ).data;
      const record = isRecord(body) ? body : {};
      return {
        folder: asFolder(record.folder),
        environment: asEnvironment(record.environment),
        breadcrumb: asBreadcrumb(record.breadcrumb),
      };
    }),

  create: (body: {
    name: string;
    parent_id: number | null;
    enterprise_id: number;
    emoji: string;
  }) => serviceCall(async () => asFolder((await apiClient.post('/folder', body)).data)),

  /** Name and icon; the parent changes only through `moveFolder`. */
  update: (id: number, body: { name: string; parent_id: null; emoji: string; color?: string }) =>
    serviceCall(async () => asFolder((await apiClient.put(`/folder/${String(id)}`, body)).data)),

  remove: (id: number) =>
    serviceCall(async () => (await apiClient.delete(`/folder/${String(id)}`)).data),

  /** Nests a folder under another; null moves it to the root. */
  moveFolder: (folderId: number, targetFolderId: number | null) =>
    serviceCall(
      async () =>
        (
          await apiClient.get('/folder/move-folder-to-folder', {
            params: {
              folder_id: folderId,
              folder_to_id: targetFolderId === null ? 'null' : targetFolderId,
            },
          })
        ).data,
    ),

  /** Files an environment into a folder (null: the root) at an index. */
  moveEnvironment: (environmentId: number, targetFolderId: number | null, position: number) =>
    serviceCall(
      async () =>
        (
          await apiClient.post('/folder/move-item', {
            item_type: 'environment',
            item_id: environmentId,
            target_folder_id: targetFolderId,
            position,
          })
        ).data,
    ),

  /** Stores the sidebar layout map; answers it back. */
  saveStyle: (style: SidebarStyle): Promise<SidebarStyle> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.put('/folder/sidebar-style', { sidebar_style: style }))
        .data;
      return asSidebarStyle(isRecord(body) && 'data' in body ? body.data : body);
    }),
};
