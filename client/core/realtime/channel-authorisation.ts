import { SELECTED_ENTERPRISE_KEY, TOKEN_KEY } from '../api/api-client';
import { readStoredUuid } from '../api/request-scope';
import { companyUuidOfPath } from '../enterprise/company-access';

export interface AuthorisationRequest {
  readonly socketId: string;
  readonly channelName: string;
}

/** What the authorisation reads from the page; replaced in tests. */
export interface AuthorisationEnvironment {
  readonly apiBaseUrl: string;
  readonly fetch: typeof fetch;
  readonly token: () => string | null;
  readonly currentPath: () => string;
  readonly storedCompanyUuid: () => string | null;
}

/** The company the request acts in: a UUID in the address's `/c/` segment, else the stored one. */
export function authorisationCompany(environment: AuthorisationEnvironment): string | null {
  return companyUuidOfPath(environment.currentPath()) ?? environment.storedCompanyUuid();
}

export function authorisationHeaders(
  environment: AuthorisationEnvironment,
): Record<string, string> {
  const token = environment.token();
  const company = authorisationCompany(environment);
  return {
    'Content-Type': 'application/json',
    ...(token ? { Authorization: `Bearer ${token}` } : {}),
    ...(company ? { 'X-Enterprise-Id': company } : {}),
  };
}

/**
 * Asks the service to authorise a private or presence channel, with the platform's plain fetch.
 * The JSON answer goes to the connection whatever its status; the protocol then reports a refused
 * subscription as failed.
 */
export async function requestChannelAuthorisation(
  request: AuthorisationRequest,
  environment: AuthorisationEnvironment,
): Promise<unknown> {
  const response = await environment.fetch(`${environment.apiBaseUrl}/broadcasting/auth`, {
    method: 'POST',
    headers: authorisationHeaders(environment),
    body: JSON.stringify({ socket_id: request.socketId, channel_name: request.channelName }),
  });
  return (await response.json()) as unknown;
}

export function pageAuthorisationEnvironment(apiBaseUrl: string): AuthorisationEnvironment {
  return {
    apiBaseUrl,
    fetch: (input, init) => fetch(input, init),
    token: () => {
      try {
        return localStorage.getItem(TOKEN_KEY);
      } catch {
        return null;
      }
    },
    currentPath: () => window.location.pathname,
    storedCompanyUuid: () => readStoredUuid(sessionStorage, SELECTED_ENTERPRISE_KEY),
  };
}
