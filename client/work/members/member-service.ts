import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import { isRecord } from '../environments/environment-types';
import {
  asMemberList,
  asMemberUser,
  type EnvironmentMember,
  type MemberUser,
} from './member-types';

/** Endpoints of environment members and of the company's people; failures become ServiceErrors. */
export const memberService = {
  list: (environmentId: number): Promise<EnvironmentMember[]> =>
    serviceCall(async () =>
      asMemberList(
        (await apiClient.get(`/permission-environment/see-permissions/${String(environmentId)}`))
          .data,
      ),
    ),

  /** Adds a member or changes an existing member's role; answers the service's notice. */
  setRole: (environmentId: number, userId: number, role: string): Promise<string> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.post('/permission-environment', {
          environment_id: environmentId,
          user_id: userId,
          permission: role,
        })
      ).data;
      return isRecord(body) && typeof body.message === 'string' ? body.message : '';
    }),

  /** Removes a member; for oneself this is leaving. */
  remove: (environmentId: number, userId: number): Promise<unknown> =>
    serviceCall(
      async () =>
        (
          await apiClient.post('/permission-environment/delete', {
            user_id: userId,
            environment_id: environmentId,
          })
        ).data,
    ),

  /** Every member of a company, for pickers and the implicit members of public environments. */
  companyUsers: (companyId: number): Promise<MemberUser[]> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.get(`/enterprise/all-users/${String(companyId)}`))
        .data;
      const list: unknown = isRecord(body) ? (body.users ?? body.data) : body;
      if (!Array.isArray(list)) return [];
      return list.flatMap((entry: unknown) => {
        const user = asMemberUser(isRecord(entry) && isRecord(entry.user) ? entry.user : entry);
        return user ? [user] : [];
      });
    }),
};
