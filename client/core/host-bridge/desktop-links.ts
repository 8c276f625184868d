import { buildSettings } from '../config/build-settings';
import { parseHttpUrl } from '../config/http-url';
import { navigateInClient } from './client-navigation';
import { callHost } from './host-call';
import { openNativeUrl } from './host-commands';
import { isHostPresent } from './host-presence';
import type { InternalHosts } from './internal-link';
import { openExternal } from './open-external';
import { shareLink } from './share-link';

/** The host name under which the desktop host serves the embedded client. */
export const EMBEDDED_HOST = 'localhost';

// Fixed for the life of the page: the build settings do not change.
const CLIENT_HOSTS: InternalHosts = {
  publicHost: parseHttpUrl(buildSettings.publicWebUrl)?.hostname ?? '',
  embeddedHost: EMBEDDED_HOST,
};

/** The hosts whose links stay inside the client. */
export function clientHosts(): InternalHosts {
  return CLIENT_HOSTS;
}

/** Hands a link to the system's default handler through the host. */
export async function openWithSystem(url: string): Promise<void> {
  const result = await callHost('opener:open', { url });
  if (!result.ok) throw result.error;
}

function openInBrowser(url: string, target: string): void {
  window.open(url, target, 'noopener,noreferrer');
}

/**
 * Opens a link outside the client (screens use this for "open in browser" actions): in the host
 * through the desktop application of its service or the system; in a browser in a new tab.
 */
export function openLinkExternally(href: string, target = '_blank'): Promise<void> {
  return openExternal(
    href,
    {
      inHost: isHostPresent(),
      hosts: clientHosts(),
      navigate: (path) => {
        navigateInClient(path);
      },
      openNative: openNativeUrl,
      openWithSystem,
      openInBrowser,
    },
    target,
  );
}

/** The absolute link to share for a client path: the public address in the host, else this origin. */
export function shareLinkFor(path: string): string {
  return shareLink(path, isHostPresent() ? buildSettings.publicWebUrl : window.location.origin);
}

export { isHostPresent };
