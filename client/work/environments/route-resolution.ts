import type { QueryClient } from '@tanstack/react-query';
import { isServiceError } from '../../core/api/service-error';
import { asEnvironment, isRecord, type Environment } from './environment-types';

const ENVIRONMENT_PATH = /(?:^|\/)c\/([^/]+)\/e\/([^/]+)/;

function decoded(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** The company and environment an address names (`/c/{company}/e/{environment}/...`), or null. */
export function environmentRouteOf(
  pathname: string,
): { readonly company: string; readonly environment: string } | null {
  const match = ENVIRONMENT_PATH.exec(pathname);
  if (!match?.[1] || !match[2]) return null;
  return { company: decoded(match[1]), environment: decoded(match[2]) };
}

/** The environment uuid an address names, or null. */
export function environmentUuidInPath(pathname: string): string | null {
  return environmentRouteOf(pathname)?.environment ?? null;
}

/**
 * Why an environment address could not be opened: "invalid" (missing or unusable record, 400,
 * 404, 422), "forbidden" (403), or "open" (any other failure: the link may be fine).
 */
export type RouteFailure = 'invalid' | 'forbidden' | 'open';

const INVALID_STATUSES: ReadonlySet<number> = new Set([400, 404, 422]);

export function routeFailureOf(error: unknown): RouteFailure {
  const status = isServiceError(error) ? error.status : undefined;
  if (status === 403) return 'forbidden';
  if (status !== undefined && INVALID_STATUSES.has(status)) return 'invalid';
  return 'open';
}

/** The notice shown before going to the company home. */
export const ROUTE_FAILURE_NOTICES: Readonly<Record<RouteFailure, string>> = {
  invalid: 'invalid_environment_url_redirected',
  forbidden: 'invalid_environment_url_redirected',
  open: 'environment_route_resolution_failed_redirected',
};

export type RouteOutcome =
  | { readonly kind: 'apply'; readonly environment: Environment }
  | { readonly kind: 'redirect'; readonly failure: RouteFailure }
  /** The address moved on meanwhile: the answer is dropped. */
  | { readonly kind: 'stale' };

/** Asks for the environment of an address; only an answer for the uuid still there counts. */
export async function resolveEnvironmentRoute(
  uuid: string,
  deps: {
    readonly fetch: (uuid: string) => Promise<Environment | null>;
    readonly stillInRoute: (uuid: string) => boolean;
  },
): Promise<RouteOutcome> {
  let outcome: RouteOutcome;
  try {
    const environment = await deps.fetch(uuid);
    outcome =
      environment && environment.uuid === uuid
        ? { kind: 'apply', environment }
        : { kind: 'redirect', failure: 'invalid' };
  } catch (error) {
    outcome = { kind: 'redirect', failure: routeFailureOf(error) };
  }
  return deps.stillInRoute(uuid) ? outcome : { kind: 'stale' };
}

/** Every environment record found in a cached answer, whatever its wrapping. */
function* environmentsIn(data: unknown, depth = 0): Generator {
  if (depth > 8) return;
  if (Array.isArray(data)) {
    for (const entry of data) yield* environmentsIn(entry, depth + 1);
    return;
  }
  if (!isRecord(data)) return;
  if (typeof data.uuid === 'string' && 'name' in data) yield data;
  for (const field of ['environments', 'favorite_environments', 'folders', 'children', 'folder']) {
    if (field in data) yield* environmentsIn(data[field], depth + 1);
  }
}

/** A copy of the environment from the company's cached folders or environments, if one is there. */
export function cachedEnvironment(
  queryClient: QueryClient,
  companyId: number,
  uuid: string,
): Environment | null {
  for (const prefix of ['folders', 'environments']) {
    for (const [, data] of queryClient.getQueriesData({ queryKey: [prefix, String(companyId)] })) {
      for (const candidate of environmentsIn(data)) {
        const environment = asEnvironment(candidate);
        if (environment?.uuid === uuid) return environment;
      }
    }
  }
  return null;
}

/**
 * Remembers which company/environment/reason triples were reported, so that each is reported once
 * until the address changes.
 */
export class RouteNoticeMemory {
  private route: string | null = null;
  private readonly reported = new Set<string>();

  /** Called with the address on every change of it; a new address forgets the reports. */
  observe(route: string): void {
    if (route === this.route) return;
    this.route = route;
    this.reported.clear();
  }

  /** True the first time the triple is met since the address last changed. */
  firstReport(company: string, environment: string, failure: RouteFailure): boolean {
    const triple = `${company}\n${environment}\n${failure}`;
    if (this.reported.has(triple)) return false;
    this.reported.add(triple);
    return true;
  }
}
