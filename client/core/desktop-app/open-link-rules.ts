import { safeClientPath } from '../host-bridge/client-path';

/** A blur sooner than this after the attempt is the browser's own doing, not the application. */
export const OPENED_BLUR_GRACE_MS = 300;
/** Without a sign of the application by then, the page offers the browser or another try. */
export const OFFER_AFTER_MS = 1500;

/** The client path named by the `to` query parameter, by the single-slash rule; else "/". */
export function openTargetPath(search: string): string {
  return safeClientPath(new URLSearchParams(search).get('to')) ?? '/';
}

/** The desktop application's own address for a client path. */
export function desktopAppLink(path: string): string {
  return `tovu://app${path}`;
}

/** Trying the desktop application, it opened, or nothing happened and the choice is offered. */
export type OpenPhase = 'trying' | 'opened' | 'offer';

export type OpenSignal =
  | { readonly kind: 'hidden' }
  | { readonly kind: 'blur'; readonly sinceAttemptMs: number }
  | { readonly kind: 'timeout' };

/** What a signal after the attempt means: the page hidden, or focus lost late, is the application. */
export function nextOpenPhase(phase: OpenPhase, signal: OpenSignal): OpenPhase {
  if (phase === 'opened') return phase;
  switch (signal.kind) {
    case 'hidden':
      return 'opened';
    case 'blur':
      return signal.sinceAttemptMs > OPENED_BLUR_GRACE_MS ? 'opened' : phase;
    case 'timeout':
      return 'offer';
  }
}
