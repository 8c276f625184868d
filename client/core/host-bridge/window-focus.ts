import { callHost } from './host-call';

/**
 * Brings the window to the user: un-minimise, show, focus. Every step is tried; answers the
 * first failure, or null when all succeeded.
 */
export async function focusWindow(): Promise<unknown> {
  let failure: unknown = null;
  for (const operation of ['window:unminimize', 'window:show', 'window:set_focus']) {
    const result = await callHost(operation);
    if (!result.ok && failure === null) failure = result.error;
  }
  return failure;
}
