import type { Clock } from './clock';
import { ACTIVITY_PING_INTERVAL_MS } from './presence-constants';

/** Tells the service every 4 minutes that the window is in use, and once when it stops being. */
export class ActivityPings {
  private timer: unknown;
  private running = false;

  constructor(
    private readonly clock: Clock,
    private readonly post: (active: boolean) => void,
    private readonly isVisible: () => boolean,
  ) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    this.post(true);
    this.timer = this.clock.setInterval(() => {
      if (this.isVisible()) this.post(true);
    }, ACTIVITY_PING_INTERVAL_MS);
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.clock.clearInterval(this.timer);
    this.post(false);
  }
}
