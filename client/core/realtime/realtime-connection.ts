import Pusher, { type ChannelAuthorizationCallback, type Options } from 'pusher-js';
import type { RealtimeSettings } from '../config/build-settings';
import {
  pageAuthorisationEnvironment,
  requestChannelAuthorisation,
  type AuthorisationEnvironment,
} from './channel-authorisation';
import type { RealtimeConnection, StateChange } from './realtime-types';
import { setSocketIdProvider } from './socket-id';

export const ACTIVITY_TIMEOUT_MS = 30_000;
export const PONG_TIMEOUT_MS = 10_000;

/** The connection's options: Pusher protocol over WebSocket only, statistics off. */
export function connectionOptions(
  settings: RealtimeSettings,
  authorise: Options['channelAuthorization'],
): Options {
  return {
    cluster: 'mt1',
    wsHost: settings.host,
    wsPort: settings.port,
    wssPort: settings.port,
    forceTLS: settings.useTLS,
    // Plain WebSocket only on a loopback service without TLS.
    enabledTransports: settings.useTLS ? ['ws', 'wss'] : ['ws'],
    disableStats: true,
    activityTimeout: ACTIVITY_TIMEOUT_MS,
    pongTimeout: PONG_TIMEOUT_MS,
    ...(authorise ? { channelAuthorization: authorise } : {}),
  };
}

/** States from which the listed triggers ask the connection to connect again. */
const SETTLED_STATES: ReadonlySet<string> = new Set(['connected', 'connecting']);

/** Connects unless already connected or connecting. */
export function reconnectIfIdle(realtime: Pick<RealtimeConnection, 'connect' | 'connection'>) {
  if (!SETTLED_STATES.has(realtime.connection.state)) realtime.connect();
}

/**
 * Asks for a connection whenever the window comes online, gains focus or becomes visible, and
 * when the connection reports "unavailable" or "failed". The connection is never closed here.
 */
export function installReconnectionTriggers(realtime: RealtimeConnection): () => void {
  const retry = () => {
    reconnectIfIdle(realtime);
  };
  const onVisibility = () => {
    if (document.visibilityState === 'visible') retry();
  };
  const onState = ({ current }: StateChange) => {
    if (current === 'unavailable' || current === 'failed') retry();
  };
  window.addEventListener('online', retry);
  window.addEventListener('focus', retry);
  document.addEventListener('visibilitychange', onVisibility);
  realtime.connection.bind('state_change', onState);
  return () => {
    window.removeEventListener('online', retry);
    window.removeEventListener('focus', retry);
    document.removeEventListener('visibilitychange', onVisibility);
    realtime.connection.unbind('state_change', onState);
  };
}

let current: RealtimeConnection | null = null;

/** The page's one realtime connection, or null before boot (and in unit tests). */
export function realtimeConnection(): RealtimeConnection | null {
  return current;
}

/** Installs a connection (boot, or a fake in tests); returns the previous one. */
export function setRealtimeConnection(next: RealtimeConnection | null): RealtimeConnection | null {
  const previous = current;
  current = next;
  setSocketIdProvider(() =>
    current?.connection.state === 'connected' ? current.connection.socket_id : null,
  );
  return previous;
}

/** Creates the page's connection at boot; it connects at once. */
export function startRealtime(
  settings: RealtimeSettings,
  apiBaseUrl: string,
  environment: AuthorisationEnvironment = pageAuthorisationEnvironment(apiBaseUrl),
): RealtimeConnection {
  if (current) return current;
  const customHandler = (
    params: { socketId: string; channelName: string },
    callback: ChannelAuthorizationCallback,
  ) => {
    requestChannelAuthorisation(params, environment).then(
      (answer) => {
        callback(null, answer as Parameters<ChannelAuthorizationCallback>[1]);
      },
      (error: unknown) => {
        callback(error instanceof Error ? error : new Error(String(error)), null);
      },
    );
  };
  const pusher = new Pusher(settings.key, connectionOptions(settings, { customHandler }));
  const connection = pusher as unknown as RealtimeConnection;
  setRealtimeConnection(connection);
  installReconnectionTriggers(connection);
  return connection;
}
