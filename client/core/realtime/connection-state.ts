import { useEffect, useRef, useSyncExternalStore } from 'react';
import { realtimeConnection } from './realtime-connection';
import type { StateChange } from './realtime-types';

function subscribe(onChange: () => void): () => void {
  const realtime = realtimeConnection();
  if (!realtime) return () => undefined;
  realtime.connection.bind('state_change', onChange);
  return () => {
    realtime.connection.unbind('state_change', onChange);
  };
}

function snapshot(): string {
  return realtimeConnection()?.connection.state ?? 'initialized';
}

/** The connection's state: initialized, connecting, connected, unavailable, failed, disconnected. */
export function useConnectionState(): string {
  return useSyncExternalStore(subscribe, snapshot);
}

const LOST_STATES: ReadonlySet<string> = new Set(['disconnected', 'unavailable', 'failed']);

/** True for a return to "connected" after events may have been lost. */
export function isReconnection({ previous, current }: StateChange): boolean {
  return current === 'connected' && LOST_STATES.has(previous);
}

/**
 * Calls `refresh` when the connection comes back from "disconnected", "unavailable" or "failed":
 * events sent meanwhile are lost, so lists fed by events read again.
 */
export function useRealtimeReconnected(refresh: () => void): void {
  const latest = useRef(refresh);
  useEffect(() => {
    latest.current = refresh;
  });
  useEffect(() => {
    const realtime = realtimeConnection();
    if (!realtime) return;
    const onState = (change: StateChange) => {
      if (isReconnection(change)) latest.current();
    };
    realtime.connection.bind('state_change', onState);
    return () => {
      realtime.connection.unbind('state_change', onState);
    };
  }, []);
}
