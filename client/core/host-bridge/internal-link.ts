import { parseHttpUrl } from '../config/http-url';
import { safeClientPath } from './client-path';

/** Host names whose links stay inside the client, besides the loopback names. */
export interface InternalHosts {
  /** The web application's public host name (from its public address). */
  readonly publicHost: string;
  /** The host name under which the desktop host serves the embedded client. */
  readonly embeddedHost: string;
}

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '0.0.0.0']);

/**
 * The client path a link leads to when it is internal, else null. Internal: http(s), and either
 * the `/open` opener page (its `to` parameter) or one of the client's own hosts (any port for the
 * loopback names); the path must pass the single-slash rule.
 */
export function internalLinkPath(href: string, hosts: InternalHosts): string | null {
  const url = parseHttpUrl(href);
  if (!url) return null;
  if (url.pathname === '/open') return safeClientPath(url.searchParams.get('to'));
  const host = url.hostname.toLowerCase();
  const own =
    LOOPBACK_HOSTS.has(host) ||
    host === hosts.publicHost.toLowerCase() ||
    host === hosts.embeddedHost.toLowerCase();
  return own ? safeClientPath(`${url.pathname}${url.search}${url.hash}`) : null;
}
