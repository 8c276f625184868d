import { internalLinkPath, type InternalHosts } from './internal-link';

/** What a click on the document looked like, as far as link handling cares. */
export interface ClickFacts {
  readonly alreadyHandled: boolean;
  readonly button: number;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  /** The nearest enclosing link with an address, or null. */
  readonly link: LinkFacts | null;
}

export interface LinkFacts {
  /** The address as written in the link (its `href` attribute). */
  readonly href: string;
  readonly download: boolean;
  readonly noIntercept: boolean;
  readonly inEditable: boolean;
}

export type LinkClickDecision =
  | { readonly kind: 'ignore' }
  | { readonly kind: 'navigate'; readonly path: string }
  | { readonly kind: 'external'; readonly href: string };

const IGNORE: LinkClickDecision = { kind: 'ignore' };
const HANDLED_SCHEMES = /^(https?|mailto|tel):/i;

/**
 * What to do with a click: leave it to the platform, navigate inside the client, or open the
 * link outside (which only the desktop host does; a browser keeps its own behaviour).
 */
export function linkClickDecision(
  click: ClickFacts,
  inHost: boolean,
  hosts: InternalHosts,
): LinkClickDecision {
  if (click.alreadyHandled || click.button !== 0) return IGNORE;
  if (click.metaKey || click.ctrlKey || click.shiftKey || click.altKey) return IGNORE;
  const link = click.link;
  if (!link || link.download || link.noIntercept || link.inEditable) return IGNORE;
  const href = link.href.trim();
  if (!HANDLED_SCHEMES.test(href)) return IGNORE;
  if (/^(mailto|tel):/i.test(href)) return inHost ? { kind: 'external', href } : IGNORE;
  const path = internalLinkPath(href, hosts);
  if (path !== null) return { kind: 'navigate', path };
  return inHost ? { kind: 'external', href } : IGNORE;
}

function isEditable(element: Element): boolean {
  return element.closest('[contenteditable]:not([contenteditable="false"])') !== null;
}

/** The facts of a DOM click: the nearest enclosing `<a href>` (SVG links included). */
export function clickFactsOf(event: MouseEvent): ClickFacts {
  const target = event.target;
  const start =
    target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  const anchor = start?.closest('a[href]') ?? null;
  const href = anchor?.getAttribute('href') ?? null;
  return {
    alreadyHandled: event.defaultPrevented,
    button: event.button,
    metaKey: event.metaKey,
    ctrlKey: event.ctrlKey,
    shiftKey: event.shiftKey,
    altKey: event.altKey,
    link:
      anchor && href !== null
        ? {
            href,
            download: anchor.hasAttribute('download'),
            noIntercept: anchor.hasAttribute('data-no-intercept'),
            inEditable: isEditable(anchor),
          }
        : null,
  };
}
