/** Cache keys owned by company selection and those it marks stale. */
export const enterprisesKey = (userId: number | string) => ['enterprises', String(userId)] as const;
export const ENTERPRISE_LIST_PREFIXES = [
  ['enterprises'],
  ['all-enterprises'],
  ['all-enterprises-infinite'],
] as const;
export const foldersKey = (companyId: number | string) => ['folders', String(companyId)] as const;
export const environmentsKey = (companyId: number | string) =>
  ['environments', String(companyId)] as const;
export const ONBOARDING_STATUS_PREFIX = ['onboarding-status'] as const;
export const onboardingStatusKey = (companyId: number | string | null) =>
  ['onboarding-status', companyId === null ? null : String(companyId)] as const;

/** The company list is fresh for five minutes and dropped ten minutes after its last use. */
export const ENTERPRISES_STALE_MS = 5 * 60_000;
export const ENTERPRISES_GC_MS = 10 * 60_000;
