import { Navigate, Outlet, useLocation } from 'react-router';
import { useEnterpriseContext } from '../../enterprise/enterprise-context';
import {
  mustOnboard,
  ONBOARDING_CELEBRATE_KEY,
  useOnboardingStatus,
} from '../../onboarding/onboarding-status';
import { useAuth } from '../auth-context';

function celebrating(): boolean {
  try {
    return sessionStorage.getItem(ONBOARDING_CELEBRATE_KEY) === 'true';
  } catch {
    return false;
  }
}

/** Onboarding guard: a user whose onboarding is known to be unfinished goes to `/onboarding`. */
export function RequireOnboarding() {
  const { pathname } = useLocation();
  const { isAuthenticated } = useAuth();
  const { enterprise } = useEnterpriseContext();
  const status = useOnboardingStatus(enterprise?.id ?? null, isAuthenticated);
  if (mustOnboard(status.data, pathname, celebrating())) {
    return <Navigate to="/onboarding" replace />;
  }
  return <Outlet />;
}
