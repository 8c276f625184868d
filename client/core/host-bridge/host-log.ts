import { callHost } from './host-call';

export type HostLogLevel = 'trace' | 'debug' | 'info' | 'warn' | 'error';

/**
 * Writes a line to the host's log file (below info the host drops it). Guarded: without the
 * host, or when the host refuses, nothing happens.
 */
export async function hostLog(level: HostLogLevel, message: string): Promise<void> {
  await callHost('log:log', { level, message });
}
