import type { AwayState } from './away-state';
import type { Clock } from './clock';
import { DESKTOP_IDLE_POLL_MS, IDLE_THRESHOLD_MS } from './presence-constants';

export interface DesktopIdleDeps {
  readonly clock: Clock;
  /** Seconds since the last input on the machine; negative when unknown; undefined on failure. */
  readonly idleSeconds: () => Promise<number | undefined>;
  /** The host cannot tell idle time: the browser detector takes over. */
  readonly onUnavailable: () => void;
}

/** Idle time from the operating system, asked of the host every 30 s and once at start. */
export class DesktopIdleDetector {
  private timer: unknown;
  private running = false;
  private gaveUp = false;

  constructor(
    private readonly state: AwayState,
    private readonly deps: DesktopIdleDeps,
  ) {}

  start(): void {
    if (this.running || this.gaveUp) return;
    this.running = true;
    this.timer = this.deps.clock.setInterval(() => {
      void this.poll();
    }, DESKTOP_IDLE_POLL_MS);
    void this.poll();
  }

  stop(): void {
    this.running = false;
    this.deps.clock.clearInterval(this.timer);
  }

  async poll(): Promise<void> {
    const seconds = await this.deps.idleSeconds();
    if (!this.running || seconds === undefined) return;
    if (seconds < 0) {
      this.stop();
      if (!this.gaveUp) {
        this.gaveUp = true;
        this.deps.onUnavailable();
      }
      return;
    }
    if (seconds * 1000 >= IDLE_THRESHOLD_MS) this.state.goAway();
    else this.state.comeBack();
  }
}
