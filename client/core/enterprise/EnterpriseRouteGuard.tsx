import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Outlet, useNavigate, useParams } from 'react-router';
import { toast } from 'sonner';
import { useAuth } from '../session/auth-context';
import { Button } from '../ui/Button';
import { CentredSpinner } from '../ui/Spinner';
import { useEnterpriseContext } from './enterprise-context';
import { enterpriseService } from './enterprise-service';
import { readStoredCompany } from './enterprise-storage';
import { companyName } from './enterprise-types';
import { resolveRouteCompany } from './route-company';

export type RouteGuardService = Pick<
  typeof enterpriseService,
  'details' | 'switchTo' | 'lastCompany' | 'verifyCurrents'
>;

/**
 * Guard of every route under `/c/:enterprise_id`: makes the address's company the selected one,
 * or moves the user to a company they can use. The child screens wait meanwhile.
 */
export function EnterpriseRouteGuard({
  service = enterpriseService,
}: {
  readonly service?: RouteGuardService;
}) {
  const { enterprise_id: routeId } = useParams();
  const { isAuthenticated } = useAuth();
  const {
    enterprise,
    isEnterpriseLoading,
    isManualEnterpriseSwitching,
    redirectTarget,
    applyEnterpriseState,
    setEnterprise,
    setIsEnterpriseLoading,
  } = useEnterpriseContext();
  const navigate = useNavigate();
  const { t } = useTranslation();
  // The address whose company could not be resolved for want of the service.
  const [failedFor, setFailedFor] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  const selected = useRef(enterprise);
  // A language change must not restart a resolution.
  const translate = useRef(t);
  useEffect(() => {
    selected.current = enterprise;
    translate.current = t;
  }, [enterprise, t]);

  const matches = enterprise !== null && enterprise.uuid === routeId;

  useEffect(() => {
    if (!isAuthenticated || !routeId || redirectTarget !== null) return;
    if (selected.current?.uuid === routeId) {
      setIsEnterpriseLoading(false);
      return;
    }
    // The switcher sets the company before the address follows: nothing to resolve.
    if (isManualEnterpriseSwitching) return;

    let abandoned = false;
    setIsEnterpriseLoading(true);
    const stored = readStoredCompany();
    void resolveRouteCompany(routeId, {
      previous: selected.current ?? stored,
      stored,
      details: service.details,
      switchTo: service.switchTo,
      lastCompany: () => service.lastCompany(),
      verifyCurrents: service.verifyCurrents,
      abandoned: () => abandoned,
    }).then((outcome) => {
      if (abandoned) return;
      switch (outcome.kind) {
        case 'apply':
          applyEnterpriseState(outcome.company);
          if (outcome.switchedFrom) {
            toast.info(
              translate.current('enterprise_switched_via_link', {
                name: companyName(outcome.company),
              }),
            );
          }
          break;
        case 'fallback':
          applyEnterpriseState(outcome.company);
          if (outcome.unavailable) {
            toast.error(translate.current('invalid_enterprise_url_unavailable'));
          }
          void navigate(`/c/${encodeURIComponent(outcome.company.uuid)}`, { replace: true });
          break;
        case 'none':
          if (outcome.unavailable) {
            toast.error(translate.current('invalid_enterprise_url_unavailable'));
          }
          setEnterprise(null);
          void navigate(outcome.to, { replace: true });
          break;
        case 'retry':
          setFailedFor(routeId);
          break;
        case 'abandoned':
          return;
      }
      setIsEnterpriseLoading(false);
    });
    return () => {
      abandoned = true;
    };
  }, [
    routeId,
    isAuthenticated,
    redirectTarget,
    matches,
    isManualEnterpriseSwitching,
    attempt,
    service,
    applyEnterpriseState,
    setEnterprise,
    setIsEnterpriseLoading,
    navigate,
  ]);

  if (failedFor !== null && failedFor === routeId && !matches) {
    return (
      <div
        data-testid="company-unreachable"
        className="flex min-h-full flex-col items-center justify-center gap-3 p-6 text-center"
      >
        <p className="text-sm text-zinc-600 dark:text-zinc-300">{t('company_unreachable')}</p>
        <Button
          variant="secondary"
          onClick={() => {
            setFailedFor(null);
            setAttempt((value) => value + 1);
          }}
        >
          {t('try_again')}
        </Button>
      </div>
    );
  }
  if (isEnterpriseLoading || !matches) return <CentredSpinner />;
  return <Outlet />;
}
