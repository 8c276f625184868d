import { apiClient } from '../api/main-api-client';
import { serviceCall } from '../api/service-error';
import { asCompany, isRecord, type Company, type CompanyListEntry } from './enterprise-types';

/** Where a last-company report comes from. */
export type ReportSource = 'route' | 'visible' | 'pagehide';

export interface CreateCompanyBody {
  readonly name: string;
  readonly user_id: number;
  readonly description: string;
  readonly photo: string;
  readonly links: string | readonly unknown[];
  readonly is_new_enterprise: boolean;
}

/** The company in an answer: its `enterprise`, else the answer itself. */
function companyIn(body: unknown): Company | null {
  if (isRecord(body) && isRecord(body.enterprise)) return asCompany(body.enterprise);
  return asCompany(body);
}

/** Endpoints of company selection; every failure becomes a ServiceError. */
export const enterpriseService = {
  /**
   * The details of a company by uuid; `_t` defeats caches. `scopeUuid` names the company the
   * request acts in (probing a candidate sends the candidate itself).
   */
  details: (uuid: string, scopeUuid?: string): Promise<Company | null> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get(`/enterprise/${encodeURIComponent(uuid)}/uuid`, {
          params: { _t: Date.now() },
          ...(scopeUuid !== undefined ? { headers: { 'X-Enterprise-Id': scopeUuid } } : {}),
        })
      ).data;
      return isRecord(body) ? asCompany(body.enterprise) : null;
    }),

  switchTo: (companyId: number): Promise<unknown> =>
    serviceCall(
      async () =>
        (await apiClient.post('/users/switch-enterprise', { enterprise_id: companyId })).data,
    ),

  reportLast: (uuid: string, source: ReportSource): Promise<unknown> =>
    serviceCall(
      async () =>
        (await apiClient.post('/users/last-enterprise', { enterprise_uuid: uuid, source })).data,
    ),

  /** The last company and the facts the home chooser reads; with a uuid, verifies that one. */
  lastCompany: (uuid?: string): Promise<unknown> =>
    serviceCall(
      async () =>
        (
          await apiClient.get(
            '/users/last-enterprise',
            uuid !== undefined ? { params: { enterprise_uuid: uuid } } : undefined,
          )
        ).data,
    ),

  verifyCurrents: (): Promise<unknown> =>
    serviceCall(async () => (await apiClient.get('/users/verify-currents')).data),

  userCompanies: (userId: number): Promise<Company[]> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get('/enterprise/user', { params: { user_id: userId } })
      ).data;
      const list = isRecord(body) && Array.isArray(body.enterprises) ? body.enterprises : [];
      return list.map(asCompany).filter((company): company is Company => company !== null);
    }),

  accessList: (userId: number): Promise<CompanyListEntry[]> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get(`/user/access/enterprise/${encodeURIComponent(String(userId))}`)
      ).data;
      const list =
        isRecord(body) && Array.isArray(body.enterprise_pivot) ? body.enterprise_pivot : [];
      const entries: CompanyListEntry[] = [];
      for (const entry of list) {
        if (!isRecord(entry)) continue;
        const company = asCompany(entry.enterprise);
        if (company) entries.push({ ...entry, enterprise: company, enterprise_id: company.id });
      }
      return entries;
    }),

  create: (body: CreateCompanyBody): Promise<Company | null> =>
    serviceCall(async () => companyIn((await apiClient.post('/enterprise', body)).data)),
};

export type EnterpriseService = typeof enterpriseService;
