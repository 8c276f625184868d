/**
 * Pure rules of the request interceptor: where a request goes, whether it is exempt from the scope
 * headers, and which company and environment the current address names.
 */

/** Resolved paths that never carry scope headers. */
const EXEMPT_PATHS: ReadonlySet<string> = new Set([
  '/auth',
  '/auth/authenticated',
  '/user',
  '/user-language',
  '/users/last-enterprise',
  '/users/verify-currents',
]);

const ENJOY_BY_MAIL = /(?:^|\/)enterprise\/enjoy-by-mail\/[^/]+$/;
const ACCEPT_INVITE_BY_UUID = /\/enterprise\/accept-invite-by-uuid\/?$/;

const UUID_V1_TO_V5 = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

// A segment "c" at the start or after any prefix ending in a slash, the company, then optionally
// "e" and the environment.
const SCOPE_PATH = /(?:^|\/)c\/([^/]+)(?:\/e\/([^/]+))?/;

function isAbsoluteUrl(url: string): boolean {
  return /^([a-z][a-z\d+\-.]*:)?\/\//i.test(url);
}

/** Joins like the HTTP client does: one slash between the base and the relative url. */
function joinToBase(baseURL: string, url: string): string {
  return `${baseURL.replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`;
}

/**
 * The path of `url` resolved against the API base, without the base's own path: both "auth" and
 * "/auth" give "/auth". Empty for an empty url; the url up to its first "?" when it cannot be
 * resolved.
 */
export function resolveRequestPath(url: string | undefined, baseURL: string): string {
  if (!url) return '';
  try {
    const base = new URL(baseURL);
    const full = new URL(isAbsoluteUrl(url) ? url : joinToBase(base.href, url));
    const basePath = base.pathname.replace(/\/+$/, '');
    const path = full.pathname;
    if (basePath !== '' && (path === basePath || path.startsWith(`${basePath}/`))) {
      return path.slice(basePath.length) || '/';
    }
    return path;
  } catch {
    return url.split('?')[0] ?? '';
  }
}

/** True for requests that must never carry the scope headers (sign-in, invitations, ...). */
export function isScopeHeaderException(url: string | undefined, baseURL: string): boolean {
  const path = resolveRequestPath(url, baseURL);
  return EXEMPT_PATHS.has(path) || ENJOY_BY_MAIL.test(path) || ACCEPT_INVITE_BY_UUID.test(path);
}

export function isUuid(value: string): boolean {
  return UUID_V1_TO_V5.test(value);
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export interface RequestScope {
  readonly enterpriseUuid: string | null;
  readonly environmentUuid: string | null;
}

export interface StoredScope {
  readonly enterpriseUuid: () => string | null;
  readonly environmentUuid: () => string | null;
}

/**
 * The scope that the address names: the company segment only when it is a UUID, else the stored
 * company; the environment segment as it is, else the stored environment.
 */
export function resolveScopeFromPath(pathname: string, stored: StoredScope): RequestScope {
  const match = SCOPE_PATH.exec(pathname);
  const companySegment = match?.[1] !== undefined ? decodeSegment(match[1]) : null;
  const environmentSegment = match?.[2] !== undefined ? decodeSegment(match[2]) : null;
  return {
    enterpriseUuid:
      companySegment !== null && isUuid(companySegment) ? companySegment : stored.enterpriseUuid(),
    environmentUuid: environmentSegment ?? stored.environmentUuid(),
  };
}

/** The `uuid` of a JSON record kept in storage, as text, or null. */
export function readStoredUuid(storage: Pick<Storage, 'getItem'>, key: string): string | null {
  let raw: string | null;
  try {
    raw = storage.getItem(key);
  } catch {
    return null;
  }
  if (!raw) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null) return null;
    const uuid = (parsed as { uuid?: unknown }).uuid;
    if (typeof uuid === 'string' && uuid !== '') return uuid;
    if (typeof uuid === 'number') return String(uuid);
    return null;
  } catch {
    return null;
  }
}
