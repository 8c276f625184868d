import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import { asSidebarAnswer, type SidebarAnswer } from './folder-types';

/** Endpoints of folders and the sidebar; every failure becomes a ServiceError. */
export const folderService = {
  sidebar: (companyId: number, userId: number): Promise<SidebarAnswer> =>
    serviceCall(async () =>
      asSidebarAnswer(
        (await apiClient.get('/folder', { params: { enterprise_id: companyId, user_id: userId } }))
          .data,
      ),
    ),
};
