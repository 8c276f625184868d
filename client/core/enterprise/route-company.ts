import { toServiceError } from '../api/service-error';
import type { Company } from './enterprise-types';
import { lastCompanyFacts } from './home-chooser';

/** What the company route guard does with the company an address names. */
export type RouteCompanyOutcome =
  /** The address's company: apply it; `switchedFrom` names the company the user came from. */
  | { readonly kind: 'apply'; readonly company: Company; readonly switchedFrom: Company | null }
  /** The address's company is not available: move to another of the user's companies. */
  | { readonly kind: 'fallback'; readonly company: Company; readonly unavailable: boolean }
  /** No company is left: clear the selection and go to `to`. */
  | { readonly kind: 'none'; readonly unavailable: boolean; readonly to: '/onboarding' | '/' }
  /** The service could not be asked (network or server failure): stay and offer a retry. */
  | { readonly kind: 'retry' }
  /** The address or the session changed meanwhile: nothing is done. */
  | { readonly kind: 'abandoned' };

export interface RouteCompanyDeps {
  /** The selection before this address: the provider's, else the stored one. */
  readonly previous: Company | null;
  /** The selection kept in session storage. */
  readonly stored: Company | null;
  readonly details: (uuid: string, scopeUuid?: string) => Promise<Company | null>;
  readonly switchTo: (companyId: number) => Promise<unknown>;
  readonly lastCompany: () => Promise<unknown>;
  readonly verifyCurrents: () => Promise<unknown>;
  /** True once the caller no longer wants the result; no switch is sent after that. */
  readonly abandoned: () => boolean;
}

const UNAVAILABLE_STATUSES = new Set([403, 404, 422]);

class NotFoundAnswer extends Error {
  readonly status = 404;
}

async function lastCompanyUuid(deps: RouteCompanyDeps): Promise<string | null> {
  let answer: unknown;
  try {
    answer = await deps.lastCompany();
  } catch {
    try {
      answer = await deps.verifyCurrents();
    } catch {
      return null;
    }
  }
  return lastCompanyFacts(answer).uuid;
}

/** The first candidate whose details come back, probing each with its own scope header. */
async function firstReachable(
  candidates: readonly string[],
  deps: RouteCompanyDeps,
): Promise<Company | null> {
  for (const uuid of candidates) {
    try {
      const company = await deps.details(uuid, uuid);
      if (company) return company;
    } catch {
      // The next candidate.
    }
  }
  return null;
}

/**
 * Resolves the company named by `/c/:enterprise_id`. The caller applies the outcome, unless the
 * address or the session changed meanwhile.
 */
export async function resolveRouteCompany(
  routeUuid: string,
  deps: RouteCompanyDeps,
): Promise<RouteCompanyOutcome> {
  const previous = deps.previous;
  try {
    const company = await deps.details(routeUuid);
    if (!company) throw new NotFoundAnswer();
    if (deps.abandoned()) return { kind: 'abandoned' };
    if (previous?.id !== company.id) await deps.switchTo(company.id);
    const switchedFrom = previous && previous.id !== company.id ? previous : null;
    return { kind: 'apply', company, switchedFrom };
  } catch (failure) {
    if (deps.abandoned()) return { kind: 'abandoned' };
    const status = failure instanceof NotFoundAnswer ? 404 : toServiceError(failure).status;
    // A network or server failure says nothing about access: no other company is chosen.
    if (status >= 500) return { kind: 'retry' };
    const unavailable = UNAVAILABLE_STATUSES.has(status);

    const last = await lastCompanyUuid(deps);
    const stored = deps.stored?.uuid ?? null;
    const ordered = status === 403 ? [last, stored] : [stored, last];
    const candidates = ordered.filter(
      (uuid, index): uuid is string =>
        uuid !== null && uuid !== routeUuid && ordered.indexOf(uuid) === index,
    );
    const winner = await firstReachable(candidates, deps);
    if (deps.abandoned()) return { kind: 'abandoned' };
    if (winner) {
      if (previous?.id !== winner.id) {
        try {
          await deps.switchTo(winner.id);
        } catch {
          // The service keeps its former notion; the next report corrects it.
        }
      }
      return { kind: 'fallback', company: winner, unavailable };
    }
    return {
      kind: 'none',
      unavailable,
      to: status === 404 || status === 422 ? '/onboarding' : '/',
    };
  }
}
