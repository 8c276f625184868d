import type { InternalHosts } from './internal-link';
import { clickFactsOf, linkClickDecision } from './link-click';
import { newWindowDecision } from './open-external';

export interface LinkInterceptionDeps {
  readonly inHost: () => boolean;
  readonly hosts: () => InternalHosts;
  readonly navigate: (path: string) => void;
  readonly openExternal: (href: string) => void;
}

/**
 * Watches every click on the document in the capture phase: internal links navigate inside the
 * client; in the host, other web, mail and phone links open outside the window.
 */
export function installLinkInterception(doc: Document, deps: LinkInterceptionDeps): () => void {
  const onClick = (event: MouseEvent) => {
    const decision = linkClickDecision(clickFactsOf(event), deps.inHost(), deps.hosts());
    if (decision.kind === 'ignore') return;
    event.preventDefault();
    event.stopPropagation();
    if (decision.kind === 'navigate') deps.navigate(decision.path);
    else deps.openExternal(decision.href);
  };
  doc.addEventListener('click', onClick, true);
  return () => {
    doc.removeEventListener('click', onClick, true);
  };
}

/**
 * In the host, the window's new-window operation never opens a window: web addresses navigate
 * inside (internal) or open outside; anything else goes to the platform's own operation.
 */
export function replaceWindowOpen(
  win: Window,
  deps: Omit<LinkInterceptionDeps, 'inHost'>,
): () => void {
  const original = win.open.bind(win);
  const replacement = function open(this: unknown, ...args: Parameters<Window['open']>) {
    const decision = newWindowDecision(args[0], deps.hosts());
    if (decision.kind === 'navigate') {
      deps.navigate(decision.path);
      return null;
    }
    if (decision.kind === 'external') {
      deps.openExternal(decision.href);
      return null;
    }
    return original(...args);
  };
  win.open = replacement;
  return () => {
    if (win.open === replacement) win.open = original;
  };
}
