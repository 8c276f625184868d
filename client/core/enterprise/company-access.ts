import { isUuid } from '../api/request-scope';
import { isServiceError } from '../api/service-error';
import { asCompany, isRecord, type Company } from './enterprise-types';

/** Where a user without any company goes. */
export const NO_COMPANY_TARGET = '/onboarding';

// The company segment: "c" at the start or after any prefix ending in a slash, then the company.
const COMPANY_SEGMENT = /(^|\/)c\/([^/?#]+)/;

/** The company segment of a path, percent-decoded, or null. */
export function companySegmentOfPath(pathname: string): string | null {
  const match = COMPANY_SEGMENT.exec(pathname);
  if (match?.[2] === undefined) return null;
  try {
    return decodeURIComponent(match[2]);
  } catch {
    return match[2];
  }
}

/** The company uuid the path names, only when its segment is a UUID. */
export function companyUuidOfPath(pathname: string): string | null {
  const segment = companySegmentOfPath(pathname);
  return segment !== null && isUuid(segment) ? segment : null;
}

/**
 * Where the user goes after losing access: the same path in the suggested company (its company
 * segment replaced, or the suggested company's home when the path has none), else onboarding.
 */
export function targetAfterAccessLoss(pathname: string, suggested: Company | null): string {
  if (!suggested) return NO_COMPANY_TARGET;
  const uuid = encodeURIComponent(suggested.uuid);
  if (COMPANY_SEGMENT.test(pathname)) {
    return pathname.replace(COMPANY_SEGMENT, (_whole, lead: string) => `${lead}c/${uuid}`);
  }
  return `/c/${uuid}`;
}

/** The company that a refusal or a removal event suggests, when it has a uuid. */
export function suggestedCompanyOf(payload: unknown): Company | null {
  return isRecord(payload) ? asCompany(payload.suggested_enterprise) : null;
}

/** The suggestion carried by a 403 answer of the last-company report (its `data`). */
export function suggestionOfRefusal(failure: unknown): Company | null {
  if (!isServiceError(failure)) return null;
  const body = failure.body;
  return isRecord(body) ? suggestedCompanyOf(body.data) : null;
}

export const REPORT_THROTTLE_MS = 5_000;

/** Drops repeated last-company reports of one uuid within five seconds. */
export class ReportThrottle {
  private readonly lastReport = new Map<string, number>();

  constructor(private readonly windowMs: number = REPORT_THROTTLE_MS) {}

  /** True when a report of `uuid` may go now; it then counts as sent. */
  take(uuid: string, now: number): boolean {
    const last = this.lastReport.get(uuid);
    if (last !== undefined && now - last < this.windowMs) return false;
    this.lastReport.set(uuid, now);
    return true;
  }
}

// The company of a route address: "/c/" and one segment at the start of the path.
const ROUTE_COMPANY = /^\/c\/([^/?#]+)/;

/** The company segment that the route table's `/c/:enterprise_id` would capture, or null. */
export function routeCompanyOfPath(pathname: string): string | null {
  const match = ROUTE_COMPANY.exec(pathname);
  if (match?.[1] === undefined) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return match[1];
  }
}

/**
 * The selection a page starts with: the stored company when the address names no company or the
 * same one; loading exactly when the address names another company.
 */
export function initialSelection(
  pathname: string,
  stored: Company | null,
): { enterprise: Company | null; loading: boolean } {
  const routeCompany = routeCompanyOfPath(pathname);
  const storedMatches = stored !== null && (routeCompany === null || routeCompany === stored.uuid);
  return {
    enterprise: storedMatches ? stored : null,
    loading: routeCompany !== null && routeCompany !== stored?.uuid,
  };
}
