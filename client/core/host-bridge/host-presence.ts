/** The page bridge the desktop host injects into its own pages before any page script runs. */
export interface HostEvent<T = unknown> {
  readonly event: string;
  readonly payload: T;
}

export interface TovuHostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent) => void): Promise<() => void>;
  ready(): Promise<void>;
}

declare global {
  interface Window {
    __TOVU_HOST__?: TovuHostBridge;
  }
}

/** The host's bridge, or undefined in a browser. Looked up on every use: nothing is negotiated. */
export function hostBridge(): TovuHostBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const bridge = window.__TOVU_HOST__;
  return typeof bridge === 'object' && typeof bridge.invoke === 'function' ? bridge : undefined;
}

/** Whether the page runs inside the desktop host. */
export function isHostPresent(): boolean {
  return hostBridge() !== undefined;
}

/** "desktop" inside the host, else "web". */
export function appPlatform(): 'desktop' | 'web' {
  return isHostPresent() ? 'desktop' : 'web';
}
