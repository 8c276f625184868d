import { afterEach, describe, expect, it, vi } from 'vitest';
import { isReconnection } from './connection-state';
import {
  connectionOptions,
  installReconnectionTriggers,
  reconnectIfIdle,
  setRealtimeConnection,
} from './realtime-connection';
import type { RealtimeConnection, StateChange } from './realtime-types';
import { currentSocketId } from './socket-id';

function fakeConnection(state: string) {
  const listeners = new Set<(change: StateChange) => void>();
  const connection = {
    state,
    socket_id: '123.456',
    bind: (_name: 'state_change', callback: (change: StateChange) => void) =>
      listeners.add(callback),
    unbind: (_name: 'state_change', callback: (change: StateChange) => void) =>
      listeners.delete(callback),
  };
  const connect = vi.fn();
  const realtime: RealtimeConnection = {
    subscribe: vi.fn(),
    unsubscribe: vi.fn(),
    connect,
    connection,
  };
  const change = (current: string) => {
    const previous = connection.state;
    connection.state = current;
    for (const listener of listeners) listener({ previous, current });
  };
  return { realtime, connect, change, listeners };
}

afterEach(() => {
  setRealtimeConnection(null);
});

describe('the connection settings', () => {
  it('speak WebSocket only, without statistics, on the service’s host and port', () => {
    expect(
      connectionOptions({ host: '127.0.0.1', port: 8787, key: 'k', useTLS: false }, undefined),
    ).toEqual({
      cluster: 'mt1',
      wsHost: '127.0.0.1',
      wsPort: 8787,
      wssPort: 8787,
      forceTLS: false,
      enabledTransports: ['ws'],
      disableStats: true,
      activityTimeout: 30_000,
      pongTimeout: 10_000,
    });
    expect(
      connectionOptions({ host: 'rt.example', port: 443, key: 'k', useTLS: true }, undefined),
    ).toMatchObject({ forceTLS: true, enabledTransports: ['ws', 'wss'] });
  });
});

describe('reconnection', () => {
  it.each([
    ['connected', 0],
    ['connecting', 0],
    ['initialized', 1],
    ['disconnected', 1],
    ['unavailable', 1],
    ['failed', 1],
  ])('from %s connects %i time(s)', (state, times) => {
    const { realtime, connect } = fakeConnection(state);
    reconnectIfIdle(realtime);
    expect(connect).toHaveBeenCalledTimes(times);
  });

  it('is asked for when the window comes online, gains focus or the connection gives up', () => {
    const { realtime, connect, change, listeners } = fakeConnection('disconnected');
    const stop = installReconnectionTriggers(realtime);
    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('focus'));
    change('unavailable');
    change('failed');
    expect(connect).toHaveBeenCalledTimes(4);
    stop();
    window.dispatchEvent(new Event('online'));
    expect(connect).toHaveBeenCalledTimes(4);
    expect(listeners.size).toBe(0);
  });

  it.each([
    ['disconnected', 'connected', true],
    ['unavailable', 'connected', true],
    ['failed', 'connected', true],
    ['connecting', 'connected', false],
    ['connected', 'unavailable', false],
  ])('from %s to %s asks screens to refresh: %s', (previous, current, refresh) => {
    expect(isReconnection({ previous, current })).toBe(refresh);
  });
});

describe('the socket id on requests', () => {
  it('is the connection’s while it is connected, else none', () => {
    const { realtime, change } = fakeConnection('connecting');
    setRealtimeConnection(realtime);
    expect(currentSocketId()).toBeNull();
    change('connected');
    expect(currentSocketId()).toBe('123.456');
  });
});
