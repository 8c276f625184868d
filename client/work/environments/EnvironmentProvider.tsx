import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { clearEnvironment } from '../../core/enterprise/enterprise-storage';
import {
  CLEAR_ENVIRONMENT_EVENT,
  ENVIRONMENT_PERMISSION_UPDATED_EVENT,
  ENVIRONMENT_UPDATED_EVENT,
  useWindowEvent,
} from '../../core/events/window-events';
import { EnvironmentContext, type EnvironmentContextValue } from './environment-context';
import { environmentService } from './environment-service';
import {
  readEnvironmentDirty,
  readStoredEnvironment,
  storedEnvironmentCompany,
  storeEnvironment,
  storeEnvironmentDirty,
} from './environment-storage';
import type { Environment, ViewOption } from './environment-types';
import { fieldKey, keepLocalFields, viewOptionEntry, withViewOption } from './field-visibility';
import { FieldVisibilityQueue } from './field-visibility-queue';
import {
  cachedEnvironment,
  environmentRouteOf,
  resolveEnvironmentRoute,
  ROUTE_FAILURE_NOTICES,
  RouteNoticeMemory,
} from './route-resolution';

export type EnvironmentProviderService = Pick<
  typeof environmentService,
  'byUuid' | 'setFieldVisibility'
>;

/** Shown when the service refuses a field visibility change. */
export const VISIBILITY_REFUSED_NOTICE =
  'você não tem permissão para alterar a visibilidade do campo';

/** An id as text, for ids that arrive as numbers or as digits. */
function idText(value: unknown): string | null {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return typeof value === 'string' && value !== '' ? value : null;
}

interface Resolution {
  /** The environment uuid of the address. */
  readonly uuid: string | null;
  /** Its record is being asked for. */
  readonly pending: boolean;
}

/**
 * Owner of the open environment inside the company frame: resolves the environment an address
 * names, keeps the selection (persisted, dropped when the company changes), refreshes it with only
 * the latest answer applied, and sends field visibility changes debounced per field.
 */
export function EnvironmentProvider({
  children,
  service = environmentService,
}: {
  readonly children: ReactNode;
  readonly service?: EnvironmentProviderService;
}) {
  const { enterprise } = useEnterpriseContext();
  const companyId = enterprise?.id ?? null;
  const companyUuid = enterprise?.uuid ?? null;
  const { pathname } = useLocation();
  // The address's environment counts once its company is the selected one: a company named in
  // the address is resolved first, and the environment is asked for under it.
  const route = environmentRouteOf(pathname);
  const routeUuid = route !== null && route.company === companyUuid ? route.environment : null;
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { t } = useTranslation();

  /** The start for an address: the selection when it is that environment, else a cached copy. */
  const startFor = (uuid: string | null, selected: Environment | null) => {
    const pending = uuid !== null && selected?.uuid !== uuid;
    const cached =
      pending && companyId !== null ? cachedEnvironment(queryClient, companyId, uuid) : null;
    return { pending, environment: cached ?? selected };
  };
  const [initial] = useState(() => {
    const stored = companyId === null ? null : readStoredEnvironment(companyId, routeUuid);
    return { stored, ...startFor(routeUuid, stored) };
  });
  const [environment, setEnvironment] = useState<Environment | null>(initial.environment);
  const [resolution, setResolution] = useState<Resolution>({
    uuid: routeUuid,
    pending: initial.pending,
  });
  const [isDirty, setDirtyState] = useState(readEnvironmentDirty);
  const [notices] = useState(() => new RouteNoticeMemory());

  // A new address: mark it as resolving and fill the screen from the cache at once.
  if (resolution.uuid !== routeUuid) {
    const start = startFor(routeUuid, environment);
    setResolution({ uuid: routeUuid, pending: start.pending });
    if (start.environment !== environment) setEnvironment(start.environment);
  }

  // Latest values for callbacks and answers that outlive the render that started them.
  const current = useRef(environment);
  const routeNow = useRef(routeUuid);
  const latest = useRef({ service, t, navigate, companyUuid });
  const mounted = useRef(true);
  const inFlight = useRef<string | null>(null);
  const sequence = useRef(0);
  const [firstCompany] = useState(() => storedEnvironmentCompany() ?? companyId);
  const lastCompany = useRef(firstCompany);
  const queue = useRef<FieldVisibilityQueue | null>(null);

  useEffect(() => {
    routeNow.current = routeUuid;
    latest.current = { service, t, navigate, companyUuid };
    notices.observe(pathname);
  });

  useEffect(() => {
    current.current = environment;
    storeEnvironment(environment);
  }, [environment]);

  const visibilityQueue = useCallback(() => {
    queue.current ??= new FieldVisibilityQueue({
      send: (environmentId, key, option) =>
        latest.current.service.setFieldVisibility(environmentId, key, option),
      restore: (environmentId, key, before) => {
        setEnvironment((selected) =>
          selected?.id === environmentId ? withViewOption(selected, key, before) : selected,
        );
      },
      refused: () => {
        toast.error(latest.current.t(VISIBILITY_REFUSED_NOTICE));
      },
    });
    return queue.current;
  }, []);

  /** Takes an answer for the selected environment; pending visibility changes keep local fields. */
  const receive = useCallback(
    (next: Environment) => {
      const pending = visibilityQueue().hasPending(next.id);
      setEnvironment((selected) => keepLocalFields(selected, next, pending));
    },
    [visibilityQueue],
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      queue.current?.flush();
    };
  }, []);

  // A company change drops the selection (storage and listeners through the window event).
  useEffect(() => {
    if (companyId === null) return;
    if (lastCompany.current !== null && lastCompany.current !== companyId) clearEnvironment();
    lastCompany.current = companyId;
  }, [companyId]);

  useWindowEvent(CLEAR_ENVIRONMENT_EVENT, () => {
    setEnvironment(null);
    setDirtyState(false);
    storeEnvironmentDirty(false);
  });

  const refreshEnvironment = useCallback(async () => {
    const selected = current.current;
    if (!selected) return;
    sequence.current += 1;
    const mine = sequence.current;
    try {
      const next = await latest.current.service.byUuid(selected.uuid);
      if (mine !== sequence.current || !mounted.current || !next) return;
      const pending = visibilityQueue().hasPending(next.id);
      setEnvironment((now) => (now?.id === next.id ? keepLocalFields(now, next, pending) : now));
    } catch (error) {
      console.error('Failed to refresh environment:', error);
    }
  }, [visibilityQueue]);

  // An environment restored from storage may be old: read it again once.
  const restored = useRef(initial.stored !== null && !initial.pending);
  useEffect(() => {
    if (!restored.current) return;
    restored.current = false;
    void refreshEnvironment();
  }, [refreshEnvironment]);

  const refreshIfOpen = (id: unknown) => {
    const open = current.current;
    if (open && idText(id) === String(open.id)) void refreshEnvironment();
  };
  useWindowEvent(ENVIRONMENT_UPDATED_EVENT, (detail) => {
    refreshIfOpen(detail.id);
  });
  useWindowEvent(ENVIRONMENT_PERMISSION_UPDATED_EVENT, (detail) => {
    refreshIfOpen(detail.id);
  });

  // Asking for the environment an address names; only the answer for the uuid still there counts.
  useEffect(() => {
    const uuid = resolution.uuid;
    if (!resolution.pending || uuid === null || companyId === null) return;
    if (inFlight.current === uuid) return;
    inFlight.current = uuid;
    void resolveEnvironmentRoute(uuid, {
      fetch: (wanted) => latest.current.service.byUuid(wanted),
      stillInRoute: (wanted) => mounted.current && routeNow.current === wanted,
    }).then((outcome) => {
      if (inFlight.current === uuid) inFlight.current = null;
      if (outcome.kind === 'stale') return;
      setResolution((now) => (now.uuid === uuid ? { uuid, pending: false } : now));
      if (outcome.kind === 'apply') {
        receive(outcome.environment);
        return;
      }
      const { t: translate, navigate: go, companyUuid: company } = latest.current;
      if (notices.firstReport(String(companyId), uuid, outcome.failure)) {
        toast.error(translate(ROUTE_FAILURE_NOTICES[outcome.failure]));
      }
      setEnvironment((now) => (now?.uuid === uuid ? null : now));
      if (company !== null) void go(`/c/${encodeURIComponent(company)}`, { replace: true });
    });
  }, [resolution, companyId, receive, notices]);

  const updateFieldVisibility = useCallback(
    (field: string | number, option: ViewOption) => {
      const selected = current.current;
      if (!selected) return;
      const key = fieldKey(field);
      visibilityQueue().change(selected.id, key, viewOptionEntry(selected, key), option);
      setEnvironment((now) => (now?.id === selected.id ? withViewOption(now, key, option) : now));
    },
    [visibilityQueue],
  );

  const selectEnvironment = useCallback(
    (next: Environment | null) => {
      if (next) receive(next);
      else setEnvironment(null);
    },
    [receive],
  );

  const setDirty = useCallback((dirty: boolean) => {
    setDirtyState(dirty);
    storeEnvironmentDirty(dirty);
  }, []);

  const isResolvingRoute = resolution.pending && resolution.uuid === routeUuid;
  const value = useMemo<EnvironmentContextValue>(
    () => ({
      environment,
      isResolvingRoute,
      isDirty,
      selectEnvironment,
      refreshEnvironment,
      updateFieldVisibility,
      setDirty,
    }),
    [
      environment,
      isResolvingRoute,
      isDirty,
      selectEnvironment,
      refreshEnvironment,
      updateFieldVisibility,
      setDirty,
    ],
  );

  return <EnvironmentContext.Provider value={value}>{children}</EnvironmentContext.Provider>;
}
