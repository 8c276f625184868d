import type { RealtimeChannel } from './realtime-types';

type Listener = (data: unknown, metadata?: unknown) => void;
type GlobalListener = (eventName: string, data: unknown) => void;

/**
 * A channel that dispatches like the protocol library: listeners bound to a name get events of
 * exactly that name; global listeners get every event with its name. For unit tests.
 */
export class FakeChannel implements RealtimeChannel {
  private readonly listeners = new Map<string, Set<Listener>>();
  private readonly globals = new Set<GlobalListener>();

  bind(eventName: string, callback: Listener): this {
    const set = this.listeners.get(eventName) ?? new Set<Listener>();
    set.add(callback);
    this.listeners.set(eventName, set);
    return this;
  }

  unbind(eventName?: string, callback?: Listener): this {
    if (eventName === undefined) this.listeners.clear();
    else if (callback === undefined) this.listeners.delete(eventName);
    else this.listeners.get(eventName)?.delete(callback);
    return this;
  }

  bind_global(callback: GlobalListener): this {
    this.globals.add(callback);
    return this;
  }

  unbind_global(callback?: GlobalListener): this {
    if (callback === undefined) this.globals.clear();
    else this.globals.delete(callback);
    return this;
  }

  emit(eventName: string, data?: unknown): void {
    for (const listener of [...(this.listeners.get(eventName) ?? [])]) listener(data);
    for (const listener of [...this.globals]) listener(eventName, data);
  }

  /** How many listeners are bound, by name and global. */
  boundCount(): number {
    let count = this.globals.size;
    for (const set of this.listeners.values()) count += set.size;
    return count;
  }
}
