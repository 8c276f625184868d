import { buildSettings } from '../config/build-settings';
import { TOKEN_KEY } from './api-client';

function storedToken(): string | null {
  try {
    return localStorage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}

function jsonHeaders(): Record<string, string> {
  const token = storedToken();
  return {
    'Content-Type': 'application/json',
    ...(token ? { Authorization: `Bearer ${token}` } : {}),
  };
}

/**
 * Tells the service which company the user last used while the page is going away: a keep-alive
 * request outlives the page. Returns false when it could not be sent, so that the caller can
 * report the normal way.
 */
export function sendLastCompanyKeepAlive(
  uuid: string,
  send: typeof fetch = (input, init) => fetch(input, init),
): boolean {
  try {
    void send(`${buildSettings.apiBaseUrl}/users/last-enterprise`, {
      method: 'POST',
      keepalive: true,
      credentials: 'include',
      headers: jsonHeaders(),
      body: JSON.stringify({ enterprise_uuid: uuid, source: 'pagehide' }),
    }).catch(() => undefined);
    return true;
  } catch {
    return false;
  }
}
