import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import { isRecord } from '../environments/environment-types';

/** The four views: kanban (every environment has it), list, calendar and charts. */
export const VIEW_IDS = { kanban: 1, list: 2, calendar: 3, charts: 4 } as const;
/** The route segment of each view under /c/{company}/e/{environment}/. */
export const VIEW_ROUTES: Readonly<Record<number, string>> = {
  1: 'k',
  2: 'list',
  3: 'calendar',
  4: 'graphics',
};

export interface EnabledView {
  readonly id: number;
  readonly all_view_id: number;
}

export function asEnabledViews(body: unknown): EnabledView[] {
  const list: unknown = isRecord(body) ? body.viewPipelines : body;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry: unknown): EnabledView[] =>
    isRecord(entry) &&
    Number.isFinite(Number(entry.id)) &&
    Number.isFinite(Number(entry.all_view_id))
      ? [{ id: Number(entry.id), all_view_id: Number(entry.all_view_id) }]
      : [],
  );
}

/** Endpoints of enabled views; every failure becomes a ServiceError. */
export const viewService = {
  list: (environmentId: number): Promise<EnabledView[]> =>
    serviceCall(async () =>
      asEnabledViews(
        (await apiClient.get(`/view-pipeline-user/${String(environmentId)}/environment`)).data,
      ),
    ),

  enable: (environmentId: number, allViewId: number, userId: number) =>
    serviceCall(
      async () =>
        (
          await apiClient.post('/view-pipeline-user', {
            all_view_id: String(allViewId),
            user_id: userId,
            environment_id: environmentId,
          })
        ).data,
    ),

  disable: (entryId: number) =>
    serviceCall(
      async () => (await apiClient.delete(`/view-pipeline-user/${String(entryId)}`)).data,
    ),
};
