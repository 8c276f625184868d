import type { HostEvent, TovuHostBridge } from '../host-bridge/host-presence';
import { DOWNLOAD_EVENT, type DownloadReport } from '../host-bridge/host-updater';

/** How the fake host behaves; tests change it between checks. */
export interface FakeUpdateHostBehaviour {
  /** Every store operation rejects. */
  storeFails: boolean;
  /** The answer of `updater:check`: null for no update. */
  offer: Record<string, unknown> | null;
  checkError: string | null;
  /** Reported during `updater:download`, in order. */
  reports: DownloadReport[];
  downloadError: string | null;
  installError: string | null;
  /** The answer of `updater:install`: null when the executable was replaced. */
  installAnswer: unknown;
}

export interface HostCall {
  readonly name: string;
  readonly args: Record<string, unknown>;
}

/**
 * A stand-in for the desktop host's bridge with the store, updater, process and log operations,
 * recording every call. Installed on `window` like the real one.
 */
export class FakeUpdateHost implements TovuHostBridge {
  readonly calls: HostCall[] = [];
  readonly storeFile = new Map<string, unknown>();
  readonly behaviour: FakeUpdateHostBehaviour = {
    storeFails: false,
    offer: null,
    checkError: null,
    reports: [],
    downloadError: null,
    installError: null,
    installAnswer: null,
  };
  private readonly listeners = new Map<string, Set<(event: HostEvent) => void>>();

  constructor(behaviour: Partial<FakeUpdateHostBehaviour> = {}) {
    Object.assign(this.behaviour, behaviour);
  }

  install(): () => void {
    window.__TOVU_HOST__ = this;
    return () => {
      delete window.__TOVU_HOST__;
    };
  }

  callsTo(name: string): HostCall[] {
    return this.calls.filter((call) => call.name === name);
  }

  /** The messages written through `log:log`. */
  logLines(level?: string): string[] {
    return this.callsTo('log:log')
      .filter((call) => level === undefined || call.args.level === level)
      .map((call) => String(call.args.message));
  }

  ready(): Promise<void> {
    return Promise.resolve();
  }

  listen(event: string, handler: (event: HostEvent) => void): Promise<() => void> {
    const set = this.listeners.get(event) ?? new Set();
    set.add(handler);
    this.listeners.set(event, set);
    return Promise.resolve(() => {
      set.delete(handler);
    });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ name, args });
    try {
      return Promise.resolve(this.answer(name, args));
    } catch (error) {
      return Promise.reject(error instanceof Error ? error : new Error(String(error)));
    }
  }

  private answer(name: string, args: Record<string, unknown>): unknown {
    const [area] = name.split(':');
    if (area === 'store') return this.store(name, args);
    const b = this.behaviour;
    switch (name) {
      case 'updater:check':
        if (b.checkError !== null) throw new Error(b.checkError);
        return b.offer;
      case 'updater:download':
        for (const payload of b.reports) this.emit(DOWNLOAD_EVENT, payload);
        if (b.downloadError !== null) throw new Error(b.downloadError);
        return null;
      case 'updater:install':
        if (b.installError !== null) throw new Error(b.installError);
        return b.installAnswer;
      case 'process:restart':
      case 'log:log':
        return null;
      default:
        throw new Error(`unknown operation ${name}`);
    }
  }

  private store(name: string, args: Record<string, unknown>): unknown {
    if (this.behaviour.storeFails) throw new Error('store file is not readable');
    const key = String(args.key);
    switch (name) {
      case 'store:load':
      case 'store:save':
        return null;
      case 'store:get':
        return this.storeFile.get(key) ?? null;
      case 'store:set':
        this.storeFile.set(key, args.value);
        return null;
      default:
        throw new Error(`operation ${name} is not faked`);
    }
  }

  private emit(event: string, payload: unknown): void {
    for (const handler of this.listeners.get(event) ?? []) handler({ event, payload });
  }
}
