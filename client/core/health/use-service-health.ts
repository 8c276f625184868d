import { useCallback, useEffect, useState } from 'react';
import { fetchHealth, type HealthLoader, type ServiceHealth } from './health-service';

export type ServiceHealthState =
  | { readonly state: 'checking' }
  | { readonly state: 'reachable'; readonly health: ServiceHealth }
  | { readonly state: 'unreachable' };

export interface UseServiceHealth {
  readonly status: ServiceHealthState;
  readonly retry: () => void;
}

const CHECKING: ServiceHealthState = { state: 'checking' };

/** Checks the service once on mount and again on each retry. */
export function useServiceHealth(load: HealthLoader = fetchHealth): UseServiceHealth {
  const [attempt, setAttempt] = useState(0);
  const [status, setStatus] = useState<ServiceHealthState>(CHECKING);

  useEffect(() => {
    const controller = new AbortController();
    load({ signal: controller.signal }).then(
      (health) => {
        if (!controller.signal.aborted) setStatus({ state: 'reachable', health });
      },
      () => {
        if (!controller.signal.aborted) setStatus({ state: 'unreachable' });
      },
    );
    return () => {
      controller.abort();
    };
  }, [load, attempt]);

  const retry = useCallback(() => {
    setStatus(CHECKING);
    setAttempt((n) => n + 1);
  }, []);

  return { status, retry };
}
