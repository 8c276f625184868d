import { callHost, HostAbsentError } from './host-call';
import { hostBridge } from './host-presence';

/**
 * How this install takes an update: the user's own copy replaces its executable; a system
 * package's new version goes to the desktop's package installer.
 */
export type InstallKind = 'executable' | 'package';

/** An update the host's updater offers: newer than the running version. */
export interface UpdateOffer {
  readonly version: string;
  readonly currentVersion: string;
  readonly notes: string;
  readonly pubDate: string | null;
  readonly installKind: InstallKind;
}

/** What an install did: replaced the executable, or handed the package on. */
export type InstallOutcome =
  | { readonly kind: 'replaced' }
  | {
      readonly kind: 'handed-off';
      /** The verified package's path. */
      readonly package: string;
      /** Whether a package installer was started with it. */
      readonly opened: boolean;
      /** The command that installs it by hand. */
      readonly command: string;
    };

/** The reports of the "updater://download" event while a package downloads. */
export type DownloadReport =
  | { readonly event: 'Started'; readonly data: { readonly contentLength: number | null } }
  | { readonly event: 'Progress'; readonly data: { readonly chunkLength: number } }
  | { readonly event: 'Finished' };

export const DOWNLOAD_EVENT = 'updater://download';

/** A host operation whose refusal (or the host's absence) rejects with the host's error. */
async function hostOperation(operation: string, args: Record<string, unknown> = {}) {
  const result = await callHost(operation, args);
  if (!result.ok) throw result.error;
  return result.value;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** Asks the update endpoint, with extra request headers; null when there is no update. */
export async function checkForUpdate(
  headers: Readonly<Record<string, string>> = {},
): Promise<UpdateOffer | null> {
  const answer = await hostOperation('updater:check', { headers });
  if (answer === null || answer === undefined) return null;
  const record = typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  const version = text(record.version);
  if (!version) throw new Error('unexpected answer from the updater');
  return {
    version,
    currentVersion: text(record.currentVersion) ?? '',
    notes: text(record.notes) ?? '',
    pubDate: text(record.pub_date) ?? null,
    installKind: record.installKind === 'package' ? 'package' : 'executable',
  };
}

/** A download report, or null for anything the host should not have sent. */
export function parseDownloadReport(payload: unknown): DownloadReport | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { event, data } = payload as { event?: unknown; data?: unknown };
  const fields = typeof data === 'object' && data !== null ? (data as Record<string, unknown>) : {};
  if (event === 'Finished') return { event };
  if (event === 'Started') {
    const length = fields.contentLength;
    return {
      event,
      data: { contentLength: typeof length === 'number' && length >= 0 ? length : null },
    };
  }
  if (event === 'Progress' && typeof fields.chunkLength === 'number' && fields.chunkLength >= 0) {
    return { event, data: { chunkLength: fields.chunkLength } };
  }
  return null;
}

/**
 * Downloads the offered package and has its signature verified, passing on the progress reports.
 * The listener is in place before the download starts, so that no report is lost.
 */
export async function downloadUpdate(onReport: (report: DownloadReport) => void): Promise<void> {
  const bridge = hostBridge();
  if (!bridge) throw new HostAbsentError();
  const unlisten = await bridge.listen(DOWNLOAD_EVENT, (message) => {
    const report = parseDownloadReport(message.payload);
    if (report) onReport(report);
  });
  try {
    await hostOperation('updater:download');
  } finally {
    unlisten();
  }
}

/**
 * Installs the downloaded, verified package: in place of the running executable, or, for a system
 * package, through the desktop's package installer.
 */
export async function installUpdate(): Promise<InstallOutcome> {
  const answer = await hostOperation('updater:install');
  if (typeof answer !== 'object' || answer === null) return { kind: 'replaced' };
  const record = answer as Record<string, unknown>;
  const path = text(record.package);
  const command = text(record.command);
  if (!path || !command) throw new Error('unexpected answer from the updater');
  return { kind: 'handed-off', package: path, opened: record.opened === true, command };
}

/** Starts the application anew with the same arguments; the page goes with the old process. */
export async function restartApp(): Promise<void> {
  await hostOperation('process:restart');
}
