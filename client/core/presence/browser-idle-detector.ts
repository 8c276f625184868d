import type { StatusAnnouncement } from '../events/window-events';
import type { AwayState } from './away-state';
import type { Clock } from './clock';
import { announcementOf, type IdleChannel, type IdleMessage } from './idle-channel';
import { IDLE_THRESHOLD_MS, INPUT_THROTTLE_MS } from './presence-constants';

export interface BrowserIdleDeps {
  readonly clock: Clock;
  readonly channel: IdleChannel | undefined;
  /** Re-sends a relayed status change as this page's window event. */
  readonly announce: (announcement: StatusAnnouncement) => void;
}

/**
 * Idle time from this page's input, shared between the tabs of one browser: counted input (at most
 * one per 5 s) re-arms a 30-minute timer and tells the other tabs; manual status changes travel too.
 */
export class BrowserIdleDetector {
  private timer: unknown;
  private lastActivity: number;
  private relaying = false;
  private running = false;

  constructor(
    private readonly state: AwayState,
    private readonly deps: BrowserIdleDeps,
  ) {
    this.lastActivity = deps.clock.now();
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.deps.channel?.onMessage((message) => {
      this.onChannelMessage(message);
    });
    this.lastActivity = this.deps.clock.now();
    this.arm();
  }

  stop(): void {
    this.running = false;
    this.deps.clock.clearTimeout(this.timer);
    this.deps.channel?.close();
  }

  /** An input event or the page becoming visible. */
  onInput(): void {
    if (this.countInput()) this.deps.channel?.post({ type: 'activity' });
  }

  /** A `tovu:manual-status-change` sent in this page: other tabs learn of it. */
  onLocalStatusChange(announcement: StatusAnnouncement): void {
    if (!this.running || this.relaying) return;
    this.deps.channel?.post({
      type: 'manual-status-change',
      status: announcement.status,
      is_auto: announcement.is_auto,
    });
  }

  private onChannelMessage(message: IdleMessage): void {
    if (!this.running) return;
    if (message.type === 'activity') {
      this.countInput();
      return;
    }
    const absent = message.status === 'absent';
    this.state.wasAutoAway = absent && message.is_auto === true;
    this.state.manualAway = absent && message.is_auto !== true;
    this.arm();
    this.relaying = true;
    try {
      this.deps.announce(announcementOf(message));
    } finally {
      this.relaying = false;
    }
  }

  private countInput(): boolean {
    if (!this.running) return false;
    const now = this.deps.clock.now();
    if (now - this.lastActivity < INPUT_THROTTLE_MS) return false;
    this.lastActivity = now;
    this.state.comeBack();
    this.arm();
    return true;
  }

  private arm(): void {
    this.deps.clock.clearTimeout(this.timer);
    this.timer = this.deps.clock.setTimeout(() => {
      this.state.goAway();
    }, IDLE_THRESHOLD_MS);
  }
}
