import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, Outlet, useLocation } from 'react-router';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../enterprise/enterprise-context';
import { useCompanyRole } from '../use-company-role';

// Company and path pairs already told; the toast shows once each, however often the guard renders.
const told = new Set<string>();

/** Shows the no-permission toast once per company and path; true when it was shown now. */
export function tellNoPermissionOnce(companyId: number | string, path: string, show: () => void) {
  const key = `${String(companyId)}\n${path}`;
  if (told.has(key)) return false;
  told.add(key);
  show();
  return true;
}

/**
 * Role guard: waits for a selected company and its role fetched since the guard appeared; members
 * go to the company home with one toast; a failed fetch without data goes home too.
 */
export function RequireCompanyRole() {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const { enterprise } = useEnterpriseContext();
  const role = useCompanyRole(enterprise?.id ?? null);
  const [since] = useState(() => Date.now());
  const refetched = useRef<number | null>(null);
  const companyId = enterprise?.id ?? null;
  const { refetch } = role;

  // The cached role may be old: ask again once per company while the guard stands.
  useEffect(() => {
    if (companyId === null || refetched.current === companyId) return;
    refetched.current = companyId;
    void refetch();
  }, [companyId, refetch]);

  const home = enterprise ? `/c/${encodeURIComponent(enterprise.uuid)}` : '/';
  // A fetch since the guard appeared has ended, with the role or with a failure.
  const settled = role.dataUpdatedAt >= since || role.errorUpdatedAt >= since;
  const failed = settled && role.data === undefined;
  const isMember = settled && role.flags.isMember;

  useEffect(() => {
    if (companyId === null || !isMember) return;
    tellNoPermissionOnce(companyId, pathname, () => toast.error(t('you_dont_have_permission')));
  }, [companyId, isMember, pathname, t]);

  if (companyId === null) return null;
  if (!settled) return null;
  if (failed) return <Navigate to={home} replace />;
  if (isMember) return <Navigate to={home} replace />;
  return <Outlet />;
}
