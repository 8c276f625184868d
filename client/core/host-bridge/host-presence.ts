/**
 * Whether the page runs inside the desktop host: the host injects its runtime record into its own
 * pages before any page script runs.
 */
export function isHostPresent(): boolean {
  return typeof window !== 'undefined' && window.__TOVU_RUNTIME__ !== undefined;
}

/** "desktop" inside the host, else "web". */
export function appPlatform(): 'desktop' | 'web' {
  return isHostPresent() ? 'desktop' : 'web';
}
