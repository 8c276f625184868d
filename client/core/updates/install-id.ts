import { APP_STORE_FILE, HostStore } from '../host-bridge/host-store';
import { errorMessage, logUpdateError, logUpdateStep } from './update-log';

export const INSTALL_ID_KEY = 'install_id';

/** A random version-4 UUID; `crypto.randomUUID` needs a secure context, which a custom scheme may not be. */
export function randomUuid(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/**
 * The id that names this installation in update checks, read from the host's store once per run.
 * When absent it is created and saved; when the store fails, a new id lives in memory for the run.
 */
export class InstallIdSource {
  private pending: Promise<string> | undefined;

  constructor(private readonly store: HostStore = new HostStore(APP_STORE_FILE)) {}

  get(): Promise<string> {
    this.pending ??= this.read();
    return this.pending;
  }

  private async read(): Promise<string> {
    let stored: unknown;
    try {
      await this.store.load();
      stored = await this.store.get(INSTALL_ID_KEY);
    } catch (error) {
      logUpdateError(`store unavailable, install id kept in memory: ${errorMessage(error)}`);
      return randomUuid();
    }
    if (typeof stored === 'string' && stored.trim() !== '') return stored;

    const created = randomUuid();
    try {
      await this.store.set(INSTALL_ID_KEY, created);
      await this.store.save();
      logUpdateStep('install id created and saved');
    } catch (error) {
      logUpdateError(`install id not saved, kept in memory: ${errorMessage(error)}`);
    }
    return created;
  }
}
