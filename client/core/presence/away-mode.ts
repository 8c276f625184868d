import type { StatusAnnouncement } from '../events/window-events';

export interface AwayModeDeps {
  readonly announce: (announcement: StatusAnnouncement) => void;
  readonly postStatus: (status: 'online' | 'absent', isAuto: boolean) => Promise<void>;
  /** The notification master switch as the service holds it. */
  readonly readMasterEnabled: () => Promise<boolean>;
  readonly writeMasterEnabled: (enabled: boolean) => Promise<void>;
  readonly show: (away: boolean) => void;
  readonly toastSuccess: (key: 'away_mode_activated' | 'away_mode_deactivated') => void;
  readonly toastError: (key: 'error_updating_status') => void;
  readonly logError: (message: string, error: unknown) => void;
}

/**
 * The away switch: shows the new state at once, tells the page and the service, and on success
 * mutes notifications with it (or unmutes them); on failure puts everything back.
 */
export async function switchAwayMode(away: boolean, deps: AwayModeDeps): Promise<void> {
  const status = away ? 'absent' : 'online';
  deps.show(away);
  deps.announce({ status });
  try {
    await deps.postStatus(status, false);
  } catch (error) {
    deps.logError('Erro ao atualizar status:', error);
    deps.show(!away);
    deps.announce({ status: away ? 'online' : 'absent' });
    deps.toastError('error_updating_status');
    return;
  }
  try {
    // Away mode on mutes notifications; off unmutes them.
    if ((await deps.readMasterEnabled()) === away) await deps.writeMasterEnabled(!away);
  } catch {
    // The status changed; the notification switch stays as it was.
  }
  deps.toastSuccess(away ? 'away_mode_activated' : 'away_mode_deactivated');
}
