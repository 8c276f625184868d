/**
 * Where the API client learns the realtime connection's socket id. The realtime connection
 * installs its provider once it exists; until then no request carries `X-Socket-ID`.
 */
export type SocketIdProvider = () => string | null | undefined;

let provider: SocketIdProvider = () => null;

export function setSocketIdProvider(next: SocketIdProvider): void {
  provider = next;
}

/** The id of the realtime connection, or null while it is not connected. */
export function currentSocketId(): string | null {
  const id = provider();
  return typeof id === 'string' && id !== '' ? id : null;
}
