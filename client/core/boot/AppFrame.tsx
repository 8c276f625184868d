import { Suspense, useEffect } from 'react';
import { Outlet, useLocation } from 'react-router';
import { EnterprisePreferencesProvider } from '../preferences/EnterprisePreferencesProvider';
import { FORCE_LIGHT_CLASS, isForceLightPath } from '../preferences/force-light';
import { startThemeSync } from '../preferences/theme-store';
import { useAuth } from '../session/auth-context';
import { CentredSpinner } from '../ui/Spinner';
import { publishSupportContext, supportContextFor } from './support-context';
import { ToastArea } from './ToastArea';

/** The application frame: theme, light mode of public screens, preferences, routes, toasts. */
export function AppFrame() {
  const { pathname } = useLocation();
  const { user, role, isAuthenticated } = useAuth();

  useEffect(() => startThemeSync(), []);

  useEffect(() => {
    document.documentElement.classList.toggle(FORCE_LIGHT_CLASS, isForceLightPath(pathname));
  }, [pathname]);

  useEffect(() => {
    publishSupportContext(supportContextFor(user, role, null, isAuthenticated));
  }, [user, role, isAuthenticated]);

  return (
    <EnterprisePreferencesProvider>
      <Suspense fallback={<CentredSpinner />}>
        <Outlet />
      </Suspense>
      <ToastArea />
    </EnterprisePreferencesProvider>
  );
}
