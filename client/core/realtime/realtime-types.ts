/** The part of a protocol channel that bindings use (pusher-js channels have this shape). */
export interface RealtimeChannel {
  bind(eventName: string, callback: (data: unknown, metadata?: unknown) => void): unknown;
  unbind(eventName?: string, callback?: (data: unknown, metadata?: unknown) => void): unknown;
  bind_global(callback: (eventName: string, data: unknown) => void): unknown;
  unbind_global(callback?: (eventName: string, data: unknown) => void): unknown;
}

export interface StateChange {
  readonly previous: string;
  readonly current: string;
}

/** The part of the connection that screens use. */
export interface RealtimeConnection {
  subscribe(channelName: string): RealtimeChannel;
  unsubscribe(channelName: string): void;
  connect(): void;
  readonly connection: {
    readonly state: string;
    readonly socket_id?: string | undefined;
    bind(eventName: 'state_change', callback: (change: StateChange) => void): unknown;
    unbind(eventName: 'state_change', callback: (change: StateChange) => void): unknown;
  };
}

/** A table from event name to handler. */
export type EventHandlers = Readonly<Record<string, (payload: unknown) => void>>;
