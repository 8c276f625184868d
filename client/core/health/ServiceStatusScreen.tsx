import logoUrl from '../../assets/favicon.svg';
import { useTranslation } from 'react-i18next';
import { fetchHealth, type HealthLoader } from './health-service';
import { useServiceHealth, type ServiceHealthState } from './use-service-health';

const STATE_DOT: Record<ServiceHealthState['state'], string> = {
  checking: 'bg-amber-400 animate-pulse',
  reachable: 'bg-emerald-500',
  unreachable: 'bg-red-500',
};

export interface ServiceStatusScreenProps {
  /** Replaced in tests; the real service call by default. */
  readonly loadHealth?: HealthLoader;
}

/** Tells whether the service answers and which version it runs. */
export function ServiceStatusScreen({ loadHealth = fetchHealth }: ServiceStatusScreenProps) {
  const { t } = useTranslation();
  const { status, retry } = useServiceHealth(loadHealth);

  return (
    <main className="flex min-h-full items-center justify-center p-6">
      <section className="w-full max-w-sm overflow-hidden rounded-2xl bg-white shadow-lg ring-1 ring-zinc-900/5 dark:bg-zinc-900 dark:ring-white/10">
        <header className="flex items-center gap-3 bg-brand px-6 py-5 text-white">
          <img src={logoUrl} alt="" className="size-9 rounded-lg ring-2 ring-white/30" />
          <h1 className="text-2xl font-semibold tracking-tight">
            {t('service_status.product_name')}
          </h1>
        </header>

        <div className="space-y-4 px-6 py-6">
          <div
            data-testid="service-status"
            data-state={status.state}
            role="status"
            aria-live="polite"
            className="space-y-1"
          >
            <p className="flex items-center gap-2 text-base font-medium">
              <span
                aria-hidden="true"
                className={`size-2.5 rounded-full ${STATE_DOT[status.state]}`}
              />
              {t(`service_status.${status.state}`)}
            </p>
            {status.state === 'reachable' && (
              <p className="text-sm text-zinc-500 dark:text-zinc-400">
                {t('service_status.version')}{' '}
                <span data-testid="service-version" className="font-mono">
                  {status.health.version}
                </span>
              </p>
            )}
            {status.state === 'unreachable' && (
              <p className="text-sm text-zinc-500 dark:text-zinc-400">
                {t('service_status.unreachable_hint')}
              </p>
            )}
          </div>

          {status.state === 'unreachable' && (
            <button
              type="button"
              onClick={retry}
              className="w-full rounded-lg bg-brand px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-brand-strong focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
            >
              {t('service_status.retry')}
            </button>
          )}
        </div>
      </section>
    </main>
  );
}
