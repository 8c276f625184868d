import { internalLinkPath, type InternalHosts } from './internal-link';
import { nativeAppUrl } from './native-app-url';

/** What opening a link needs from the page and the host. */
export interface OpenExternalDeps {
  readonly inHost: boolean;
  readonly hosts: InternalHosts;
  readonly navigate: (path: string) => void;
  /** `open_native_url`: true when a desktop application took the address. */
  readonly openNative: (url: string) => Promise<boolean>;
  /** The system's default handler (the host's opener). */
  readonly openWithSystem: (url: string) => Promise<void>;
  /** A browser's new tab without access to this page (or the given window). */
  readonly openInBrowser: (url: string, target: string) => void;
}

/**
 * Opens a link outside the client. In the host: internal links navigate inside; links to a
 * service with a desktop application go to that application when it takes them; everything else
 * goes to the system's default handler. In a browser: a new tab without the opener.
 */
export async function openExternal(
  href: string,
  deps: OpenExternalDeps,
  target = '_blank',
): Promise<void> {
  if (!deps.inHost) {
    deps.openInBrowser(href, target);
    return;
  }
  const path = internalLinkPath(href, deps.hosts);
  if (path !== null) {
    deps.navigate(path);
    return;
  }
  const native = nativeAppUrl(href);
  if (native !== null) {
    try {
      if (await deps.openNative(native)) return;
    } catch {
      // No application: the system's handler takes the link as it is.
    }
  }
  try {
    await deps.openWithSystem(href);
  } catch (error) {
    console.error('[Links] could not open the link', error);
  }
}

export type NewWindowDecision =
  | { readonly kind: 'navigate'; readonly path: string }
  | { readonly kind: 'external'; readonly href: string }
  | { readonly kind: 'platform' };

/**
 * The host's replacement of the new-window operation: a text address beginning with "http"
 * navigates inside when internal, else opens outside; anything else is the platform's.
 */
export function newWindowDecision(url: unknown, hosts: InternalHosts): NewWindowDecision {
  if (typeof url !== 'string' || !url.startsWith('http')) return { kind: 'platform' };
  const path = internalLinkPath(url, hosts);
  return path !== null ? { kind: 'navigate', path } : { kind: 'external', href: url };
}
