import type { ServiceError } from '../../core/api/service-error';
import type { EnterpriseContextValue } from '../../core/enterprise/enterprise-context';
import type { Company } from '../../core/enterprise/enterprise-types';
import { asEnvironment, type Environment } from './environment-types';

/** Fixtures shared by the work area's component tests. */
export const COMPANY: Company = {
  id: 3,
  uuid: 'cccccccc-cccc-4ccc-8ccc-cccccccccccc',
  name: 'Acme',
};

export const ENV_UUID = 'eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee';
export const OTHER_UUID = 'ffffffff-ffff-4fff-8fff-ffffffffffff';

export function environmentRecord(overrides: Record<string, unknown> = {}): Environment {
  const record = asEnvironment({
    id: 12,
    uuid: ENV_UUID,
    name: 'Vendas',
    color: '#2563eb',
    permission: 'public',
    enterprise_id: COMPANY.id,
    user_permission: { role_environment: 'owner' },
    can_manage: true,
    fields: { native_fields: [{ key: 'priority', view_option: 'CARD' }], custom_fields: [] },
    ...overrides,
  });
  if (!record) throw new Error('unusable environment fixture');
  return record;
}

export function enterpriseValue(company: Company | null = COMPANY): EnterpriseContextValue {
  const none = () => undefined;
  return {
    enterprise: company,
    isEnterpriseLoading: false,
    isManualEnterpriseSwitching: false,
    onlineUsers: [],
    redirectTarget: null,
    handleEnterpriseChange: () => Promise.resolve(),
    applyEnterpriseState: none,
    updateEnterpriseContext: none,
    refreshEnterprise: () => Promise.resolve(),
    setEnterprise: none,
    beginManualEnterpriseSwitch: none,
    setIsEnterpriseLoading: none,
    setIsManualEnterpriseSwitching: none,
    leaveLostCompany: none,
  };
}

/** A promise and the functions that settle it, for answers a test releases in its own order. */
export function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: unknown) => void = () => undefined;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** A service wrapper's failure: a plain ServiceError record. */
export function failure(status: number): Promise<never> {
  const error: ServiceError = { status, message: 'failed' };
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the wrappers' contract
  return Promise.reject(error);
}
