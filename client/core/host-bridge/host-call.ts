import { hostBridge } from './host-presence';

/** The outcome of a guarded host call: it never throws, and absence of the host is a failure too. */
export type HostCallResult = { readonly ok: true; readonly value: unknown } | HostCallFailure;

export interface HostCallFailure {
  readonly ok: false;
  readonly error: unknown;
}

export class HostAbsentError extends Error {
  constructor() {
    super('desktop host not present');
    this.name = 'HostAbsentError';
  }
}

/** Calls a host command or operation ("area:operation"); a missing host or a refusal is a result. */
export async function callHost(
  name: string,
  args: Record<string, unknown> = {},
): Promise<HostCallResult> {
  const bridge = hostBridge();
  if (!bridge) return { ok: false, error: new HostAbsentError() };
  try {
    return { ok: true, value: await bridge.invoke(name, args) };
  } catch (error) {
    return { ok: false, error };
  }
}

/**
 * Registers a listener for a host event while its owner lives. The returned function removes it,
 * also when the registration completes only after the owner has gone.
 */
export function listenHost(
  event: string,
  handler: (payload: unknown) => void,
  onRegisterError?: (error: unknown) => void,
): () => void {
  const bridge = hostBridge();
  if (!bridge) return () => undefined;
  let disposed = false;
  let unlisten: (() => void) | undefined;
  bridge
    .listen(event, (message) => {
      if (!disposed) handler(message.payload);
    })
    .then(
      (remove) => {
        if (disposed) remove();
        else unlisten = remove;
      },
      (error: unknown) => {
        onRegisterError?.(error);
      },
    );
  return () => {
    disposed = true;
    unlisten?.();
    unlisten = undefined;
  };
}
