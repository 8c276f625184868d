import { deepLinkPath } from './client-path';
import { callHost, listenHost } from './host-call';
import { setLaunchLink } from './launch-link';

export const DEEP_LINK_EVENT = 'deep-link';
/** Session storage flag: the launching link was handed out in this run of the application. */
export const LAUNCH_LINK_USED_KEY = 'tovu:launch-link-used';

/** The client path of the first URL of a host's list, or null. */
export function firstLinkPath(urls: unknown): string | null {
  if (!Array.isArray(urls)) return null;
  const first: unknown = urls[0];
  return typeof first === 'string' ? deepLinkPath(first) : null;
}

function markUsed(storage: Storage | undefined): boolean {
  try {
    if (storage?.getItem(LAUNCH_LINK_USED_KEY) === '1') return false;
    storage?.setItem(LAUNCH_LINK_USED_KEY, '1');
  } catch {
    // Without storage the link is still used once in this page.
  }
  return true;
}

/**
 * Asks the host for the link it was launched with and keeps its path for the home chooser,
 * once per run (a reload of the page does not go there again).
 */
export async function loadLaunchLink(storage: Storage | undefined): Promise<string | null> {
  const result = await callHost('deep-link:get_current');
  if (!result.ok) return null;
  const path = firstLinkPath(result.value);
  if (path === null || !markUsed(storage)) return null;
  setLaunchLink(path);
  return path;
}

export interface RunningLinkDeps {
  readonly focusWindow: () => Promise<unknown>;
  readonly navigate: (path: string) => void;
}

/** A link opened while the application runs: bring the window up, then go there. */
export async function openRunningLink(urls: unknown, deps: RunningLinkDeps): Promise<void> {
  const path = firstLinkPath(urls);
  if (path === null) return;
  try {
    await deps.focusWindow();
  } catch {
    // Going there matters more than the focus.
  }
  deps.navigate(path);
}

/** Listens to links opened while running; returns the removal. */
export function listenDeepLinks(deps: RunningLinkDeps): () => void {
  return listenHost(DEEP_LINK_EVENT, (payload) => {
    void openRunningLink(payload, deps);
  });
}
