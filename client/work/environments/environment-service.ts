import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import {
  asEnvironment,
  asEnvironmentList,
  isRecord,
  type BreadcrumbEntry,
  type Environment,
  type ViewOption,
} from './environment-types';

export interface CreateEnvironmentBody {
  readonly name: string;
  readonly user_id: number;
  readonly enterprise_id: number;
  readonly permission: 'public' | 'private';
  readonly photo: string;
  readonly folder_id: number | null;
  readonly lead: true;
  readonly color: string;
  readonly old_environment_id?: number;
}

export interface UpdateEnvironmentBody {
  readonly enterprise_id: number;
  readonly name: string;
  readonly photo: string;
  readonly lead: true;
  readonly color: string;
  readonly folder_id: number | null;
}

export interface EnvironmentAnswer {
  readonly environment: Environment | null;
  readonly breadcrumb?: readonly BreadcrumbEntry[];
}

/**
 * The environment in a by-uuid answer: an array, `{environment: [...]}`, `{environment: {...}}` or
 * bare, with an optional `breadcrumb` beside it.
 */
export function environmentInAnswer(body: unknown): EnvironmentAnswer {
  const first = (value: unknown): unknown => (Array.isArray(value) ? value[0] : value);
  const inner = isRecord(body) && 'environment' in body ? first(body.environment) : first(body);
  const environment = asEnvironment(inner);
  const breadcrumb = isRecord(body) && Array.isArray(body.breadcrumb) ? body.breadcrumb : undefined;
  if (environment && breadcrumb && environment.breadcrumb.length === 0) {
    const withCrumbs = asEnvironment({ ...environment, breadcrumb });
    return { environment: withCrumbs };
  }
  return { environment };
}

const environmentOf = (body: unknown): Environment | null => environmentInAnswer(body).environment;

/** Endpoints of environments; every failure becomes a ServiceError. */
export const environmentService = {
  /** The environments the user may see; `search` only for terms of two or more characters. */
  list: (companyId: number, search?: string): Promise<Environment[]> =>
    serviceCall(async () => {
      const term = search?.trim() ?? '';
      const params = { enterprise_id: companyId, ...(term.length >= 2 ? { search: term } : {}) };
      const body: unknown = (await apiClient.get('/environment/user', { params })).data;
      return asEnvironmentList(isRecord(body) ? body.environments : body);
    }),

  byPermission: (minPermission: string): Promise<Environment[]> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get('/environments/by-permission', {
          params: { min_permission: minPermission },
        })
      ).data;
      return asEnvironmentList(isRecord(body) ? body.environments : body);
    }),

  byUuid: (uuid: string): Promise<Environment | null> =>
    serviceCall(async () =>
      environmentOf(
        (
          await apiClient.get(`/environment/${encodeURIComponent(uuid)}/uuid`, {
            params: { _t: Date.now() },
          })
        ).data,
      ),
    ),

  create: (body: CreateEnvironmentBody): Promise<Environment | null> =>
    serviceCall(async () => environmentOf((await apiClient.post('/environment', body)).data)),

  update: (id: number, body: UpdateEnvironmentBody): Promise<Environment | null> =>
    serviceCall(async () =>
      environmentOf((await apiClient.put(`/environment/${String(id)}`, body)).data),
    ),

  updateWhatsAppDistribution: (
    id: number,
    body: { wp_distribution_type: string; wp_selected_users: readonly number[] },
  ): Promise<Environment | null> =>
    serviceCall(async () =>
      environmentOf((await apiClient.put(`/environment/${String(id)}`, body)).data),
    ),

  /** A colour with a null photo, or an emoji as photo with a null colour. */
  setIcon: (
    id: number,
    icon: { color: string; photo: null } | { color: null; photo: string },
  ): Promise<Environment | null> =>
    serviceCall(async () =>
      environmentOf((await apiClient.put('/environment/color/emoji', { id, ...icon })).data),
    ),

  remove: (id: number): Promise<unknown> =>
    serviceCall(async () => (await apiClient.delete(`/environment/${String(id)}`)).data),

  setFieldVisibility: (id: number, field: string, viewOption: ViewOption): Promise<unknown> =>
    serviceCall(
      async () =>
        (
          await apiClient.put(`/environment/${String(id)}/field-visibility`, {
            field,
            view_option: viewOption,
          })
        ).data,
    ),

  /** Wanted favourite state; the answer says the result. */
  setFavorite: (id: number, favorite: boolean): Promise<boolean> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.post(`/environment/${String(id)}/favorite`, { favorite })
      ).data;
      return isRecord(body) && typeof body.favorite === 'boolean' ? body.favorite : favorite;
    }),

  setVisibility: (
    environmentId: number,
    permission: 'public' | 'private',
    onlyMember: number,
  ): Promise<unknown> =>
    serviceCall(
      async () =>
        (
          await apiClient.post('/environment/update-permission', {
            permission,
            environment_id: environmentId,
            only_member: onlyMember,
          })
        ).data,
    ),
};
