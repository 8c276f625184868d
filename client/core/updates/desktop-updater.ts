import {
  checkForUpdate,
  downloadUpdate,
  installUpdate,
  restartApp,
  type DownloadReport,
} from '../host-bridge/host-updater';
import { InstallIdSource } from './install-id';
import { fetchIsCritical } from './release-criticality';
import { errorMessage, logUpdateError, logUpdateStep } from './update-log';
import { blocksCheck, INITIAL_UPDATE_STATE, type UpdateState } from './update-state';

export const UPDATE_CHECK_INTERVAL_MS = 3_600_000;
export const INSTALL_ID_HEADER = 'X-Tovu-Install-Id';

export interface DesktopUpdaterOptions {
  /** The service's API base, for `/releases/latest`. */
  readonly apiBaseUrl: string;
  readonly installId?: InstallIdSource;
  readonly fetchImpl?: typeof fetch;
}

/**
 * The update cycle of the desktop application: check, download with progress, then install and
 * relaunch at once for a critical release or when the user applies a ready one. An install from a
 * system package cannot replace itself: applying hands the verified package to the desktop's
 * package installer (never at once, since that asks the user for a password), and the
 * application goes on running until the user restarts it.
 */
export class DesktopUpdater {
  private state: UpdateState = INITIAL_UPDATE_STATE;
  private readonly listeners = new Set<() => void>();
  private checkInFlight = false;
  private readonly installId: InstallIdSource;

  constructor(private readonly options: DesktopUpdaterOptions) {
    this.installId = options.installId ?? new InstallIdSource();
  }

  readonly getState = (): UpdateState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Checks now and then every hour; the returned function stops the hourly checks. */
  start(): () => void {
    void this.check();
    const timer = setInterval(() => void this.check(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      clearInterval(timer);
    };
  }

  async check(): Promise<void> {
    if (blocksCheck(this.state.status)) {
      logUpdateStep(`check skipped: ${this.state.status}`);
      return;
    }
    // A check started while another one runs (a remount, say) would only repeat it.
    if (this.checkInFlight) return;
    this.checkInFlight = true;
    try {
      await this.runCheck();
    } catch (error) {
      const message = errorMessage(error);
      logUpdateError(`update failed: ${message}`);
      this.update({ status: 'error', error: message });
    } finally {
      this.checkInFlight = false;
    }
  }

  /** Installs the ready update and relaunches; anything else is ignored. */
  async apply(): Promise<void> {
    if (this.state.status !== 'ready' || this.state.handoff) return;
    try {
      if (this.state.installKind === 'package') await this.handToInstaller();
      else await this.installAndRestart();
    } catch (error) {
      const message = errorMessage(error);
      logUpdateError(`apply failed: ${message}`);
      this.update({ status: 'error', error: message });
    }
  }

  private async runCheck(): Promise<void> {
    this.update({ status: 'checking', error: '' });
    logUpdateStep('checking for updates');
    const installId = await this.installId.get();

    const offer = await checkForUpdate({ [INSTALL_ID_HEADER]: installId });
    if (!offer) {
      logUpdateStep('no update available');
      this.update({ status: 'idle' });
      return;
    }

    const isCritical = await fetchIsCritical(this.options.apiBaseUrl, this.options.fetchImpl);
    logUpdateStep(`update ${offer.version} available${isCritical ? ' (critical)' : ''}`);
    this.update({
      status: 'downloading',
      version: offer.version,
      notes: offer.notes,
      progress: 0,
      isCritical,
      installKind: offer.installKind,
      handoff: null,
    });

    await this.download();
    logUpdateStep('download finished and signature verified');

    if (isCritical && offer.installKind === 'executable') {
      logUpdateStep('critical update: installing at once');
      await this.installAndRestart();
    } else {
      this.update({ status: 'ready', progress: 1 });
      logUpdateStep(`update ${offer.version} ready to install`);
    }
  }

  private async download(): Promise<void> {
    let total: number | null = null;
    let received = 0;
    await downloadUpdate((report: DownloadReport) => {
      if (report.event === 'Started') {
        total = report.data.contentLength;
        logUpdateStep(
          `download started (${total === null ? 'unknown size' : `${String(total)} bytes`})`,
        );
      } else if (report.event === 'Progress') {
        received += report.data.chunkLength;
        if (total !== null && total > 0) {
          this.update({ progress: Math.min(received / total, 1) });
        }
      }
    });
  }

  private async handToInstaller(): Promise<void> {
    logUpdateStep(`handing ${this.state.version} to the package installer`);
    const outcome = await installUpdate();
    if (outcome.kind !== 'handed-off') throw new Error('the host did not hand the package on');
    logUpdateStep(
      outcome.opened
        ? `package installer opened with ${outcome.package}`
        : `no package installer opened; install with: ${outcome.command}`,
    );
    this.update({ handoff: { opened: outcome.opened, command: outcome.command } });
  }

  private async installAndRestart(): Promise<void> {
    this.update({ status: 'installing', progress: 1 });
    logUpdateStep(`installing ${this.state.version}`);
    await installUpdate();
    logUpdateStep('installed; restarting');
    await restartApp();
  }

  private update(change: Partial<UpdateState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
