import { useQuery } from '@tanstack/react-query';
import { apiClient } from '../api/main-api-client';
import { serviceCall } from '../api/service-error';
import { onboardingStatusKey } from '../enterprise/enterprise-keys';

/** Session-storage flag of the completion celebration, during which the guard lets the user in. */
export const ONBOARDING_CELEBRATE_KEY = 'onboarding_celebrate';

export interface OnboardingStatus {
  readonly is_completed: boolean;
  readonly [field: string]: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const onboardingService = {
  status: (): Promise<OnboardingStatus | null> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.get('onboarding/status')).data;
      const record = isRecord(body) && isRecord(body.data) ? body.data : body;
      return isRecord(record) && typeof record.is_completed === 'boolean'
        ? (record as OnboardingStatus)
        : null;
    }),
};

/** The onboarding status of the signed-in user (with the selected company in its key). */
export function useOnboardingStatus(companyId: number | null, enabled: boolean) {
  return useQuery({
    queryKey: onboardingStatusKey(companyId),
    queryFn: onboardingService.status,
    enabled,
    retry: false,
  });
}

/** Whether the guard sends the user to onboarding. */
export function mustOnboard(
  status: OnboardingStatus | null | undefined,
  pathname: string,
  celebrating: boolean,
): boolean {
  return (
    status?.is_completed === false && !pathname.startsWith('/manage-enterprises') && !celebrating
  );
}
