import { callHost } from './host-call';

/** The client's own store file in the host's data directory. */
export const APP_STORE_FILE = 'tovu-app.json';

async function storeCall(operation: string, args: Record<string, unknown>): Promise<unknown> {
  const result = await callHost(`store:${operation}`, args);
  if (!result.ok) throw result.error;
  return result.value;
}

/**
 * One of the host's key-value store files. Every operation rejects when the host is absent or
 * the store cannot be read or written, so that callers can fall back.
 */
export class HostStore {
  constructor(
    readonly path: string,
    private readonly autoSave = true,
  ) {}

  async load(): Promise<void> {
    await storeCall('load', { path: this.path, autoSave: this.autoSave });
  }

  /** The value under `key`, or null when it is absent. */
  async get(key: string): Promise<unknown> {
    const value = await storeCall('get', { path: this.path, key });
    return value ?? null;
  }

  async set(key: string, value: unknown): Promise<void> {
    await storeCall('set', { path: this.path, key, value });
  }

  async has(key: string): Promise<boolean> {
    return (await storeCall('has', { path: this.path, key })) === true;
  }

  /** Whether the key existed. */
  async delete(key: string): Promise<boolean> {
    return (await storeCall('delete', { path: this.path, key })) === true;
  }

  async keys(): Promise<string[]> {
    const keys = await storeCall('keys', { path: this.path });
    return Array.isArray(keys) ? keys.filter((key): key is string => typeof key === 'string') : [];
  }

  async values(): Promise<unknown[]> {
    const values = await storeCall('values', { path: this.path });
    return Array.isArray(values) ? (values as unknown[]) : [];
  }

  async entries(): Promise<[string, unknown][]> {
    const entries = await storeCall('entries', { path: this.path });
    if (!Array.isArray(entries)) return [];
    return entries.filter(
      (entry): entry is [string, unknown] =>
        Array.isArray(entry) && entry.length === 2 && typeof entry[0] === 'string',
    );
  }

  async length(): Promise<number> {
    const length = await storeCall('length', { path: this.path });
    return typeof length === 'number' ? length : 0;
  }

  async clear(): Promise<void> {
    await storeCall('clear', { path: this.path });
  }

  async reset(): Promise<void> {
    await storeCall('reset', { path: this.path });
  }

  /** Reads the file again, dropping unsaved changes. */
  async reload(): Promise<void> {
    await storeCall('reload', { path: this.path });
  }

  async save(): Promise<void> {
    await storeCall('save', { path: this.path });
  }
}
