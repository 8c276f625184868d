import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { fetchHealth, type HealthLoader } from './health-service';
import { useServiceHealth, type ServiceHealthState } from './use-service-health';

const STATE_DOT: Record<ServiceHealthState['state'], string> = {
  checking: 'bg-amber-400 animate-pulse',
  reachable: 'bg-emerald-500',
  unreachable: 'bg-red-500',
};

/** A one-line service check for the sign-in screen; links to the full status screen. */
export function ServiceStatusBadge({ loadHealth = fetchHealth }: { loadHealth?: HealthLoader }) {
  const { t } = useTranslation();
  const { status } = useServiceHealth(loadHealth);
  return (
    <Link
      to="/status"
      data-testid="service-status"
      data-state={status.state}
      className="inline-flex items-center gap-2 text-xs text-zinc-500 hover:text-zinc-700"
    >
      <span aria-hidden="true" className={`size-2 rounded-full ${STATE_DOT[status.state]}`} />
      <span role="status">{t(`service_status.${status.state}`)}</span>
      {status.state === 'reachable' && (
        <span data-testid="service-version" className="font-mono">
          {status.health.version}
        </span>
      )}
    </Link>
  );
}
