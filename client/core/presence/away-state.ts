import type { StatusAnnouncement } from '../events/window-events';

export type HeartbeatState = 'active' | 'idle';

/** What the away state needs from the page: the user's status and the ways to change it. */
export interface AwayStateDeps {
  /** The signed-in user's current `status` ("online", "absent", "offline", ...). */
  userStatus(): string | undefined;
  /** Sends the window event `tovu:manual-status-change`. */
  announce(announcement: StatusAnnouncement): void;
  /** Updates the user record and tells the service (POST /users/status). */
  setStatus(status: 'online' | 'absent', isAuto: boolean): void;
  /** Called whenever `isIdle` changes (a heartbeat goes out at once). */
  onIdleChange(idle: boolean): void;
}

/**
 * The detector's record of availability: idle or not, and whether the current absence was set
 * automatically or chosen by hand. An automatic absence ends on input; a manual one only by the
 * away switch.
 */
export class AwayState {
  wasAutoAway = false;
  manualAway = false;
  isIdle = false;

  constructor(private readonly deps: AwayStateDeps) {}

  /** The idle threshold was reached. */
  goAway(): void {
    this.setIdle(true);
    if (this.deps.userStatus() !== 'online') return;
    this.wasAutoAway = true;
    this.deps.announce({ status: 'absent', is_auto: true });
    this.deps.setStatus('absent', true);
  }

  /** Input was counted, or the machine reports recent input. */
  comeBack(): void {
    this.setIdle(false);
    if (this.manualAway || !this.wasAutoAway) return;
    this.wasAutoAway = false;
    if (this.deps.userStatus() === 'offline') return;
    this.deps.announce({ status: 'online' });
    this.deps.setStatus('online', false);
  }

  /** The service reported an automatic absence of this user. */
  onAutoAway(): void {
    if (this.deps.userStatus() === 'online') this.wasAutoAway = true;
  }

  /** A `tovu:manual-status-change` event, from this page or relayed from another tab. */
  onStatusChange(announcement: StatusAnnouncement): void {
    if (announcement.is_auto === true) {
      if (announcement.status === 'absent') this.wasAutoAway = true;
      return;
    }
    this.wasAutoAway = false;
    this.manualAway = announcement.status === 'absent';
  }

  get heartbeatState(): HeartbeatState {
    return this.isIdle ? 'idle' : 'active';
  }

  private setIdle(idle: boolean): void {
    if (this.isIdle === idle) return;
    this.isIdle = idle;
    this.deps.onIdleChange(idle);
  }
}
