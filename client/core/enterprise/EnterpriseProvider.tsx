import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { sendLastCompanyKeepAlive } from '../api/keepalive-requests';
import { toServiceError } from '../api/service-error';
import { CoreRealtimeHandlers } from '../realtime/CoreRealtimeHandlers';
import { useCompanyPresence } from '../realtime/use-company-presence';
import { useAuth } from '../session/auth-context';
import { roleQueryKey } from '../session/use-company-role';
import { AccessRemovedDialog } from './AccessRemovedDialog';
import { purgeCompanyData } from './cache-purge';
import {
  initialSelection,
  ReportThrottle,
  suggestionOfRefusal,
  targetAfterAccessLoss,
} from './company-access';
import { EnterpriseContext, type EnterpriseContextValue } from './enterprise-context';
import { foldersKey, ONBOARDING_STATUS_PREFIX } from './enterprise-keys';
import { enterpriseService, type ReportSource } from './enterprise-service';
import {
  clearEnvironment,
  forgetStoredCompany,
  readStoredCompany,
  storeCompany,
} from './enterprise-storage';
import { isRecord, type Company } from './enterprise-types';

/** A switch from the switcher is considered under way for ten seconds at most. */
export const MANUAL_SWITCH_MS = 10_000;

export type EnterpriseProviderService = Pick<
  typeof enterpriseService,
  'details' | 'reportLast' | 'lastCompany'
>;

export interface EnterpriseProviderProps {
  readonly children: ReactNode;
  /** Replaced in tests; the service by default. */
  readonly service?: EnterpriseProviderService;
  /** Replaced in tests; the page's keep-alive request by default. */
  readonly sendKeepAlive?: (uuid: string) => boolean;
}

/**
 * Owns the selected company: keeps the service told which company the user last used, follows
 * the company of the address (with the route guard), leaves a company the user lost, and offers
 * the switching operations to screens.
 */
export function EnterpriseProvider({
  children,
  service = enterpriseService,
  sendKeepAlive = sendLastCompanyKeepAlive,
}: EnterpriseProviderProps) {
  const { isAuthenticated } = useAuth();
  const queryClient = useQueryClient();
  const { pathname } = useLocation();

  const [start] = useState(() => initialSelection(pathname, readStoredCompany()));
  const [enterprise, setEnterpriseState] = useState<Company | null>(start.enterprise);
  const [isEnterpriseLoading, setIsEnterpriseLoading] = useState(start.loading);
  const [isManualEnterpriseSwitching, setIsManualEnterpriseSwitching] = useState(false);
  const [redirectTarget, setRedirectTarget] = useState<string | null>(null);

  const selection = useRef<Company | null>(start.enterprise);
  // The last non-null company, whose cached answers go when another company is chosen.
  const lastCompanyId = useRef<number | null>(start.enterprise?.id ?? null);
  const redirecting = useRef(false);
  const signedIn = useRef(isAuthenticated);
  const manualTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The address now, for the target after a loss (events arrive outside rendering).
  const currentPath = useRef(pathname);
  useEffect(() => {
    currentPath.current = pathname;
  }, [pathname]);
  const [throttle] = useState(() => new ReportThrottle());

  useEffect(() => {
    signedIn.current = isAuthenticated;
  }, [isAuthenticated]);

  /** Sets and stores the selection; a different company drops the previous one's answers. */
  const setSelection = useCallback(
    (company: Company | null) => {
      const id = company?.id ?? null;
      if (id !== null && lastCompanyId.current !== null && lastCompanyId.current !== id) {
        purgeCompanyData(queryClient);
      }
      if (id !== null) lastCompanyId.current = id;
      selection.current = company;
      setEnterpriseState(company);
      if (company) storeCompany(company);
      else forgetStoredCompany();
    },
    [queryClient],
  );

  const invalidateCompanyKeys = useCallback(
    (companyId: number) => {
      void queryClient.invalidateQueries({ queryKey: foldersKey(companyId) });
      void queryClient.invalidateQueries({ queryKey: roleQueryKey(companyId) });
    },
    [queryClient],
  );

  const applyEnterpriseState = useCallback(
    (company: Company) => {
      const changed = selection.current?.id !== company.id;
      setSelection(company);
      if (changed) invalidateCompanyKeys(company.id);
    },
    [setSelection, invalidateCompanyKeys],
  );

  const handleEnterpriseChange = useCallback(
    async (company: Company | null) => {
      if (!company) {
        setSelection(null);
        clearEnvironment();
        return;
      }
      if (selection.current?.id !== company.id) {
        setSelection(company);
        clearEnvironment();
      }
      try {
        const found = await service.details(company.uuid);
        const chosen = found ?? company;
        setSelection(chosen);
        invalidateCompanyKeys(chosen.id);
        void queryClient.invalidateQueries({ queryKey: ONBOARDING_STATUS_PREFIX });
      } catch (error) {
        console.error('[Enterprise] company details failed', error);
      }
    },
    [service, setSelection, invalidateCompanyKeys, queryClient],
  );

  const refreshEnterprise = useCallback(async () => {
    const current = selection.current;
    if (!current) return;
    try {
      const found = await service.details(current.uuid);
      if (!found) return;
      setSelection(found);
      invalidateCompanyKeys(found.id);
    } catch (error) {
      console.error('[Enterprise] company refresh failed', error);
    }
  }, [service, setSelection, invalidateCompanyKeys]);

  const updateEnterpriseContext = useCallback(
    (partial: Partial<Company>) => {
      const current = selection.current;
      if (!current) return;
      setSelection({ ...current, ...partial, id: current.id, uuid: current.uuid });
      queryClient.setQueriesData({ queryKey: ['enterprises'] }, (data: unknown) => {
        if (!Array.isArray(data)) return data;
        return data.map((entry: unknown) => {
          if (!isRecord(entry) || !isRecord(entry.enterprise)) return entry;
          const matches =
            String(entry.enterprise.id) === String(current.id) ||
            String(entry.enterprise_id) === String(current.id);
          return matches ? { ...entry, enterprise: { ...entry.enterprise, ...partial } } : entry;
        });
      });
    },
    [setSelection, queryClient],
  );

  const beginManualEnterpriseSwitch = useCallback(
    (companyId: number | string | null | undefined) => {
      if (companyId === null || companyId === undefined || companyId === '') return;
      setIsManualEnterpriseSwitching(true);
      if (manualTimer.current !== null) clearTimeout(manualTimer.current);
      manualTimer.current = setTimeout(() => {
        manualTimer.current = null;
        setIsManualEnterpriseSwitching(false);
      }, MANUAL_SWITCH_MS);
    },
    [],
  );

  useEffect(
    () => () => {
      if (manualTimer.current !== null) clearTimeout(manualTimer.current);
    },
    [],
  );

  const leaveLostCompany = useCallback(
    (suggested: Company | null) => {
      if (redirecting.current) return;
      redirecting.current = true;
      const target = targetAfterAccessLoss(currentPath.current, suggested);
      if (suggested) {
        applyEnterpriseState(suggested);
        clearEnvironment();
      } else {
        forgetStoredCompany();
        clearEnvironment();
        setSelection(null);
      }
      setRedirectTarget(target);
    },
    [applyEnterpriseState, setSelection],
  );

  // Signing out forgets the company.
  const [wasSignedIn, setWasSignedIn] = useState(isAuthenticated);
  if (wasSignedIn !== isAuthenticated) {
    setWasSignedIn(isAuthenticated);
    if (!isAuthenticated) {
      setEnterpriseState(null);
      setIsEnterpriseLoading(false);
    }
  }
  useEffect(() => {
    if (isAuthenticated) return;
    selection.current = null;
    forgetStoredCompany();
  }, [isAuthenticated]);

  /** Tells the service which company is in use; a refusal means access was lost. */
  const report = useCallback(
    async (uuid: string, source: ReportSource): Promise<boolean> => {
      if (!signedIn.current || redirecting.current) return false;
      if (!throttle.take(uuid, Date.now())) return false;
      try {
        await service.reportLast(uuid, source);
      } catch (failure) {
        if (toServiceError(failure).status === 403) leaveLostCompany(suggestionOfRefusal(failure));
      }
      return true;
    },
    [service, throttle, leaveLostCompany],
  );

  const verify = useCallback(
    async (uuid: string) => {
      try {
        await service.lastCompany(uuid);
      } catch (failure) {
        if (toServiceError(failure).status === 404) leaveLostCompany(null);
      }
    },
    [service, leaveLostCompany],
  );

  const selectedUuid = enterprise?.uuid ?? null;
  const onOnboarding = pathname.startsWith('/onboarding');
  useEffect(() => {
    if (selectedUuid === null || !isAuthenticated || isEnterpriseLoading) return;
    if (redirecting.current || redirectTarget !== null || onOnboarding) return;
    void (async () => {
      const sent = await report(selectedUuid, 'route');
      if (sent && !redirecting.current) await verify(selectedUuid);
    })();
  }, [
    selectedUuid,
    isAuthenticated,
    isEnterpriseLoading,
    redirectTarget,
    onOnboarding,
    pathname,
    report,
    verify,
  ]);

  // Coming back to the page and leaving it for good are reported too.
  useEffect(() => {
    if (selectedUuid === null || !isAuthenticated) return;
    const onVisibility = () => {
      if (document.visibilityState === 'visible') void report(selectedUuid, 'visible');
    };
    const onPageHide = () => {
      if (redirecting.current) return;
      if (!sendKeepAlive(selectedUuid)) void report(selectedUuid, 'pagehide');
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('pagehide', onPageHide);
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('pagehide', onPageHide);
    };
  }, [selectedUuid, isAuthenticated, report, sendKeepAlive]);

  const onlineUsers = useCompanyPresence(
    enterprise?.id ?? null,
    isAuthenticated && redirectTarget === null,
  );

  const value = useMemo<EnterpriseContextValue>(
    () => ({
      enterprise,
      isEnterpriseLoading,
      isManualEnterpriseSwitching,
      onlineUsers,
      redirectTarget,
      handleEnterpriseChange,
      applyEnterpriseState,
      updateEnterpriseContext,
      refreshEnterprise,
      setEnterprise: setSelection,
      beginManualEnterpriseSwitch,
      setIsEnterpriseLoading,
      setIsManualEnterpriseSwitching,
      leaveLostCompany,
    }),
    [
      enterprise,
      isEnterpriseLoading,
      isManualEnterpriseSwitching,
      onlineUsers,
      redirectTarget,
      handleEnterpriseChange,
      applyEnterpriseState,
      updateEnterpriseContext,
      refreshEnterprise,
      setSelection,
      beginManualEnterpriseSwitch,
      leaveLostCompany,
    ],
  );

  return (
    <EnterpriseContext value={value}>
      {children}
      <CoreRealtimeHandlers />
      <AccessRemovedDialog target={redirectTarget} />
    </EnterpriseContext>
  );
}
