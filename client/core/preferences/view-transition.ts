import { isHostPresent } from '../host-bridge/host-presence';

const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

/**
 * WebKitGTK: Linux WebKit that is not Chromium or Android. Its 2.50 UI process crashes on
 * `document.startViewTransition` (seen in the desktop window), so it changes themes without one.
 */
export function isWebKitGtk(userAgent: string): boolean {
  return (
    userAgent.includes('Linux') &&
    userAgent.includes('AppleWebKit') &&
    !/Chrome|Chromium|Android/.test(userAgent)
  );
}

/** Whether a change may run inside an animated page transition here. */
export function canAnimatePageTransition(): boolean {
  return (
    typeof document.startViewTransition === 'function' &&
    !isHostPresent() &&
    !isWebKitGtk(navigator.userAgent) &&
    !window.matchMedia(REDUCED_MOTION_QUERY).matches
  );
}
