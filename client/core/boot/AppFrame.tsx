import * as Tooltip from '@radix-ui/react-tooltip';
import { Suspense, useEffect } from 'react';
import { Outlet, useLocation } from 'react-router';
import { DesktopAppBar } from '../desktop-app/DesktopAppBar';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { isHostPresent } from '../host-bridge/host-presence';
import { EnterprisePreferencesProvider } from '../preferences/EnterprisePreferencesProvider';
import { FORCE_LIGHT_CLASS, isForceLightPath } from '../preferences/force-light';
import { startThemeSync } from '../preferences/theme-store';
import { useAuth } from '../session/auth-context';
import { CentredSpinner } from '../ui/Spinner';
import { DesktopUpdateBanner } from '../updates/UpdateBanner';
import { publishSupportContext, supportContextFor } from './support-context';
import { ToastArea } from './ToastArea';

const TOOLTIP_DELAY_MS = 200;

/**
 * The application frame: theme, light mode of public screens, preferences, routes, toasts; the
 * update banner above everything in the desktop host, the desktop-app offer in a browser.
 */
export function AppFrame() {
  const { pathname } = useLocation();
  const { user, role, isAuthenticated } = useAuth();
  const { enterprise } = useEnterpriseContext();

  useEffect(() => startThemeSync(), []);

  useEffect(() => {
    document.documentElement.classList.toggle(FORCE_LIGHT_CLASS, isForceLightPath(pathname));
  }, [pathname]);

  useEffect(() => {
    publishSupportContext(supportContextFor(user, role, enterprise, isAuthenticated));
  }, [user, role, enterprise, isAuthenticated]);

  const inHost = isHostPresent();

  return (
    <Tooltip.Provider delayDuration={TOOLTIP_DELAY_MS}>
      <EnterprisePreferencesProvider>
        {inHost && <DesktopUpdateBanner />}
        <Suspense fallback={<CentredSpinner />}>
          <Outlet />
        </Suspense>
        {!inHost && <DesktopAppBar />}
        <ToastArea />
      </EnterprisePreferencesProvider>
    </Tooltip.Provider>
  );
}
